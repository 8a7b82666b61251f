#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_panel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_colors.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_log_list.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_texts.h"
#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester.h"
#include "vexo_calling_diagnostics/views/vexo_sip_flow_view.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

const VexoColorScheme &colors(const QWidget *widget) {
    return VexoTheme::of(widget).colorScheme();
}

QLabel *mutedText(const QString &text) {
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    followSchemeColor(label, &VexoColorScheme::textMuted);
    return label;
}

// The title area: a press and move on it drags the window.
class DragArea : public QWidget {
public:
    explicit DragArea(std::function<void(QPoint)> onDrag) : onDrag_(std::move(onDrag)) {
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) last_ = event->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!last_) return;
        const QPoint now = event->globalPosition().toPoint();
        const QPoint movement = now - *last_;
        last_ = now;
        invokeCallback(onDrag_, movement);
    }
    void mouseReleaseEvent(QMouseEvent *) override { last_.reset(); }

private:
    std::function<void(QPoint)> onDrag_;
    std::optional<QPoint> last_;
};

// A tab of the strip: its text, underlined while selected.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString &text, bool selected, std::function<void()> onPressed)
        : onPressed_(std::move(onPressed)) {
        setText(text);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { invokeCallback(onPressed_); });
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 34}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoColorScheme &scheme = colors(this);
        painter.setPen(isChecked() ? scheme.textPrimary : scheme.textSecondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (isChecked()) painter.fillRect(QRect(8, height() - 2, width() - 16, 2), scheme.accent);
    }

private:
    std::function<void()> onPressed_;
};

// The tab strip: too narrow for its tabs, it scrolls sideways under the wheel, without a bar of its
// own, so it is never taller than its tabs.
class TabStrip : public QScrollArea {
public:
    static constexpr int height = 38;

    explicit TabStrip(QWidget *tabs) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(height);
        setWidget(tabs);
    }
    QSize minimumSizeHint() const override { return {0, height}; }

protected:
    void wheelEvent(QWheelEvent *event) override {
        const QPoint delta = event->angleDelta();
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 4);
        event->accept();
    }
};

QScrollArea *scrolling(QWidget *content) {
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

VexoCallingDiagnosticsPanel::VexoCallingDiagnosticsPanel(VexoCallingDiagnosticsController &controller,
                                                         VexoNotificationCenter &center,
                                                         VexoLocalNotificationCoordinator *coordinator,
                                                         VexoCallingDiagnosticsActions actions,
                                                         QString applicationTitle, Callbacks callbacks,
                                                         QWidget *parent)
    : QFrame(parent),
      controller_(controller),
      center_(center),
      coordinator_(coordinator),
      actions_(std::move(actions)),
      applicationTitle_(std::move(applicationTitle)),
      callbacks_(std::move(callbacks)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    followSchemeColor(this, &VexoColorScheme::surface, {QPalette::Window});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 8);
    auto *title = new DragArea([this](QPoint movement) { invokeCallback(callbacks_.onDrag, movement); });
    title->setObjectName(QStringLiteral("diagnostics-header"));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Диагностика"));
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("diagnostics-count"));
    followSchemeColor(count_, &VexoColorScheme::textMuted);
    titleRow->addWidget(new VexoGlyph({.glyph = VexoIcon::info, .size = 16}));
    titleRow->addWidget(heading);
    titleRow->addWidget(count_);
    titleRow->addStretch();
    header->addWidget(title, 1);
    copy_ =
        new VexoIconButton({.glyph = VexoIcon::copy, .iconSize = 14, .size = 28, .key = "diagnostics-copy"});
    clear_ = new VexoIconButton(
        {.glyph = VexoIcon::deleteItem, .iconSize = 14, .size = 28, .key = "diagnostics-clear"});
    auto *close = new VexoIconButton({.glyph = VexoIcon::close,
                                      .iconSize = 14,
                                      .tooltip = QStringLiteral("Закрыть диагностику"),
                                      .onPressed = [this] { invokeCallback(callbacks_.onClose); },
                                      .size = 28,
                                      .key = "diagnostics-close"});
    header->addWidget(copy_);
    header->addWidget(clear_);
    header->addWidget(close);
    column->addLayout(header);

    auto *strip = new QWidget;
    tabs_ = new QHBoxLayout(strip);
    tabs_->setContentsMargins(4, 0, 4, 0);
    tabs_->setSpacing(0);
    auto *stripScroll = new TabStrip(strip);
    stripScroll->setObjectName(QStringLiteral("diagnostics-tabs"));
    column->addWidget(stripScroll);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body_, 1);

    subscription_ =
        controller_.snapshots().listen([this](const VexoCallingDiagnosticsSnapshot &) { redraw(); });
    centerSubscription_ =
        center_.snapshots().listen([this](const VexoNotificationSnapshot &) { redrawTabs(); });
    redraw();
}

VexoCallingDiagnosticsPanel::~VexoCallingDiagnosticsPanel() = default;

void VexoCallingDiagnosticsPanel::selectTab(Tab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    redraw();
}

void VexoCallingDiagnosticsPanel::redraw() {
    const VexoCallingDiagnosticsSnapshot &snapshot = controller_.value();
    const bool hasRecords = !snapshot.diagnostics.empty();
    count_->setText(QString::number(snapshot.diagnostics.size()));
    copy_->setProps({.glyph = VexoIcon::copy,
                     .iconSize = 14,
                     .tooltip = QStringLiteral("Копировать диагностику"),
                     .onPressed = hasRecords ? std::function<void()>([this] { openCopyMenu(); }) : nullptr,
                     .size = 28,
                     .key = "diagnostics-copy"});
    clear_->setProps(
        {.glyph = VexoIcon::deleteItem,
         .iconSize = 14,
         .tooltip = QStringLiteral("Очистить логи и SIP flow"),
         .onPressed = hasRecords ? std::function<void()>([this] { controller_.clear(); }) : nullptr,
         .size = 28,
         .key = "diagnostics-clear"});

    redrawTabs();
    redrawBody();
}

void VexoCallingDiagnosticsPanel::redrawTabs() {
    const VexoCallingDiagnosticsSnapshot &snapshot = controller_.value();
    while (QLayoutItem *item = tabs_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::pair<Tab, QString> tabs[] = {
        {Tab::logs, QStringLiteral("Logs")},
        {Tab::sipFlow, QStringLiteral("SIP flow ") + QString::number(snapshot.sipFlow.size())},
        {Tab::notifications,
         QStringLiteral("Notifications ") + QString::number(center_.snapshot().notifications().size())},
        {Tab::runtime, QStringLiteral("Runtime")},
    };
    for (const auto &[tab, text] : tabs) {
        auto *button = new TabButton(text, tab == tab_, [this, tab] { selectTab(tab); });
        button->setObjectName(QStringLiteral("diagnostics-tab-") + QString::number(static_cast<int>(tab)));
        tabs_->addWidget(button);
    }
    tabs_->addStretch();
}

void VexoCallingDiagnosticsPanel::redrawBody() {
    const VexoCallingDiagnosticsSnapshot &snapshot = controller_.value();
    const bool stays = shownBody_ && tab_ == shownTab_;
    // The tester reads nothing of the snapshot; rebuilding it would drop what the user typed.
    if (stays && tab_ == Tab::notifications) return;
    // The log rows follow the records in place, so an open row stays open and keeps its place.
    if (stays && tab_ == Tab::logs && logs_ && shownBody_ == logs_ && !snapshot.diagnostics.empty()) {
        logs_->setRecords(snapshot.diagnostics);
        return;
    }
    if (shownBody_) {
        // A row's click may be what redraws: the old body goes once that click has returned, and out
        // of the panel at once so that nothing finds it in the meantime.
        body_->removeWidget(shownBody_);
        shownBody_->hide();
        shownBody_->setParent(nullptr);
        shownBody_->deleteLater();
    }
    switch (tab_) {
        case Tab::logs:
            shownBody_ = logsBody(snapshot);
            break;
        case Tab::sipFlow:
            shownBody_ = sipFlowBody(snapshot);
            break;
        case Tab::notifications:
            shownBody_ = notificationsBody();
            break;
        case Tab::runtime:
            shownBody_ = runtimeBody(snapshot);
            break;
    }
    shownTab_ = tab_;
    body_->addWidget(shownBody_);
}

QWidget *VexoCallingDiagnosticsPanel::logsBody(const VexoCallingDiagnosticsSnapshot &snapshot) {
    if (snapshot.diagnostics.empty()) return mutedText(QStringLiteral("No runtime events"));
    logs_ = new VexoCallingDiagnosticsLogList;
    logs_->setObjectName(QStringLiteral("diagnostics-logs"));
    logs_->setRecords(snapshot.diagnostics);
    return logs_;
}

QWidget *VexoCallingDiagnosticsPanel::sipFlowBody(const VexoCallingDiagnosticsSnapshot &snapshot) {
    if (snapshot.sipFlow.empty()) return mutedText(QStringLiteral("SIP-фреймов пока нет."));
    auto *area = scrolling(new VexoSipFlowView(snapshot.sipFlow));
    area->setObjectName(QStringLiteral("diagnostics-sip-flow"));
    return area;
}

// The tester keeps its fields while the tab stays shown: only leaving the tab rebuilds it.
QWidget *VexoCallingDiagnosticsPanel::notificationsBody() {
    auto *area = scrolling(new VexoCallingNotificationTester(center_, coordinator_, applicationTitle_));
    area->setObjectName(QStringLiteral("diagnostics-notifications"));
    return area;
}

QWidget *VexoCallingDiagnosticsPanel::runtimeBody(const VexoCallingDiagnosticsSnapshot &snapshot) {
    const VexoCallingRuntimeDiagnosticsSnapshot &runtime = snapshot.runtime;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(new QLabel(QStringLiteral("Runtime isolate")));
    auto *hint = new QLabel(QStringLiteral("Internal worker diagnostics for the lab runtime."));
    followSchemeColor(hint, &VexoColorScheme::textMuted);
    titles->addWidget(hint);
    top->addLayout(titles, 1);
    const bool canPing = runtime.state == CallingRuntimeState::running && !runtime.commandInProgress;
    top->addWidget(new VexoIconButton({.glyph = VexoIcon::play,
                                       .iconSize = 14,
                                       .tooltip = QStringLiteral("Запустить SIP runtime"),
                                       .size = 28,
                                       .key = "lab-runtime-start"}));
    top->addWidget(new VexoIconButton({.glyph = VexoIcon::refresh,
                                       .iconSize = 14,
                                       .tooltip = QStringLiteral("Проверить worker runtime"),
                                       .onPressed = canPing ? std::function<void()>([this] {
                                           if (actions_.ping) actions_.ping().ignore();
                                       })
                                                            : nullptr,
                                       .size = 28,
                                       .key = "lab-runtime-ping"}));
    top->addWidget(new VexoIconButton({.glyph = VexoIcon::stop,
                                       .iconSize = 14,
                                       .tooltip = QStringLiteral("Остановить SIP runtime"),
                                       .size = 28,
                                       .key = "lab-runtime-stop"}));
    column->addLayout(top);

    VexoSchemeColor stateColor = &VexoColorScheme::textDisabled;
    switch (runtime.state) {
        case CallingRuntimeState::running:
            stateColor = &VexoColorScheme::success;
            break;
        case CallingRuntimeState::failed:
            stateColor = &VexoColorScheme::danger;
            break;
        case CallingRuntimeState::starting:
        case CallingRuntimeState::stopping:
            stateColor = &VexoColorScheme::warning;
            break;
        case CallingRuntimeState::stopped:
            stateColor = &VexoColorScheme::textDisabled;
            break;
    }
    const auto &ping = runtime.lastPing;
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("State"), wireName(runtime.state)},
        {QStringLiteral("Execution"),
         runtime.usesDedicatedIsolate ? QStringLiteral("dedicated isolate") : QStringLiteral("event loop")},
        {QStringLiteral("Round trip"),
         formatDiagnosticDuration(ping ? std::optional<Duration>(ping->roundTrip()) : std::nullopt)},
        {QStringLiteral("Worker queue"),
         formatDiagnosticDuration(ping ? std::optional<Duration>(ping->dispatchDelay()) : std::nullopt)},
        {QStringLiteral("Worker processing"),
         formatDiagnosticDuration(ping ? std::optional<Duration>(ping->workerProcessing()) : std::nullopt)},
    };
    for (const auto &[label, value] : rows) {
        auto *row = new QHBoxLayout;
        auto *name = new QLabel(label);
        followSchemeColor(name, &VexoColorScheme::textSecondary);
        row->addWidget(name);
        row->addStretch();
        if (label == QStringLiteral("State")) {
            auto *dot = new QLabel(QStringLiteral("●"));
            dot->setObjectName(QStringLiteral("lab-runtime-state-dot"));
            followSchemeColor(dot, stateColor);
            row->addWidget(dot);
        }
        auto *shown = new QLabel(value);
        shown->setObjectName(QStringLiteral("lab-runtime-") +
                             label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shown->setToolTip(value);
        shown->setWordWrap(true);
        shown->setMaximumHeight(shown->fontMetrics().lineSpacing() * 3);
        row->addWidget(shown);
        column->addLayout(row);
    }
    column->addStretch();
    return page;
}

void VexoCallingDiagnosticsPanel::openCopyMenu() {
    const bool hasSip = !controller_.value().sipFlowHistory.empty();
    auto copied =
        menu_.show<int>(copy_,
                        [this, hasSip]() -> QWidget * {
                            return new VexoMenuFlyout(
                                {.items = {VexoMenuEntry{.text = QStringLiteral("Копировать все логи"),
                                                         .key = "diagnostics-copy-all",
                                                         .onChosen = [this] { menu_.close(0); }},
                                           VexoMenuEntry{.text = QStringLiteral("Копировать только SIP"),
                                                         .enabled = hasSip,
                                                         .key = "diagnostics-copy-sip",
                                                         .onChosen = [this] { menu_.close(1); }}},
                                 .padding = {4, 2, 4, 2}});
                        },
                        {.placement = VexoFlyoutPlacement::bottomRight});
    QPointer<VexoCallingDiagnosticsPanel> self(this);
    copied
        .then([self](const std::optional<int> &choice) {
            if (!self || !choice) return;
            const VexoCallingDiagnosticsSnapshot &snapshot = self->controller_.value();
            QGuiApplication::clipboard()->setText(*choice == 0
                                                      ? formatCallingDiagnostics(snapshot.diagnostics)
                                                      : formatSipFlow(snapshot.sipFlowHistory));
        })
        .ignore();
}

}  // namespace vexo
