#include "client_supervisor/departments/ui/client_supervisor_departments_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "client_supervisor/departments/ui/client_supervisor_departments_texts.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_auto_suggest_box.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using LiveState = ClientSupervisorDepartmentUserLiveState;
using LiveNotifier = ClientSupervisorDepartmentsController::LiveStateNotifier;

namespace {

// Sizes of the page, in logical pixels.
struct Style {
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;
    static constexpr int selectorHeight = 34;
    static constexpr int gap = 8;
    static constexpr int selectorGap = 12;
    static constexpr int searchWidth = 280;
    static constexpr int ringSize = 16;
    static constexpr int rowHeight = 34;
    static constexpr int headerHeight = 30;
    static constexpr int tableMinWidth = 420;
    static constexpr int barWidth = 4;
    static constexpr int summaryWidth = 184;
    static constexpr int slotWidth = 78;
    static constexpr int slotIconBox = 16;
    static constexpr int summaryHeight = 20;
    static constexpr int slotIconSize = 13;
    static constexpr int slotTimeWidth = 58;
    static constexpr int overflowWidth = 24;
    static constexpr int slotGap = 4;
    static constexpr int captionSize = 12;
    static constexpr int panelHeaderHeight = 30;
    static constexpr int cardRadius = 6;
    static constexpr int cardIconSize = 14;
    static constexpr int submitRingSize = 14;
    static constexpr int statusIndicatorSize = 10;
    static constexpr int dialogMaxWidth = 368;
    static constexpr int legendItemGap = 12;
    static constexpr int legendLineGap = 4;
    static constexpr int legendBarWidth = 24;
    static constexpr int legendBarHeight = 3;
    static constexpr int legendInnerGap = 6;
    static constexpr int dangerAfterSeconds = 300;
};

constexpr int kSideBySideWidth = 700;
constexpr int kStackedMinHeight = 280;
constexpr int kShortTableHeight = 190;
constexpr int kShortPanelHeight = 220;

const std::array kOfferedStatuses{SupervisorUserStatus::available, SupervisorUserStatus::onBreak,
                                  SupervisorUserStatus::notDisturb, SupervisorUserStatus::blocked,
                                  SupervisorUserStatus::offline};

QString offeredLabel(SupervisorUserStatus status) {
    switch (status) {
        case SupervisorUserStatus::available:
            return u"Готов"_s;
        case SupervisorUserStatus::onBreak:
            return u"Перерыв"_s;
        case SupervisorUserStatus::notDisturb:
            return u"Занят"_s;
        case SupervisorUserStatus::blocked:
            return u"Блокировка"_s;
        case SupervisorUserStatus::offline:
            return u"Офлайн"_s;
    }
    return {};
}

QString statusValue(SupervisorUserStatus status) {
    return QString::fromLatin1(ClientEnumNames<SupervisorUserStatus>::values[static_cast<size_t>(status)]);
}

std::optional<SupervisorUserStatus> statusOfValue(const QString &value) {
    for (const SupervisorUserStatus status : kOfferedStatuses)
        if (statusValue(status) == value) return status;
    return std::nullopt;
}

VexoTextStyle captionStyle(const VexoThemeData &theme, QColor color) {
    VexoTextStyle style = theme.toolkitTheme().typography().caption;
    style.pixelSize = Style::captionSize;
    return style.withColor(color);
}

OperatorWorkStatus displayedStatus(const LiveState &state) {
    return clientSupervisorPresenceWorkStatus(state.presence);
}

// A widget that repaints itself when the theme moves.
class Themed : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) themeChanged();
        return QWidget::event(event);
    }
    virtual void themeChanged() { update(); }
    const VexoThemeData &theme() const { return theme_.data(); }

private:
    VexoThemeCache theme_{this};
};

// A bar in a work status's colour.
class StatusBar : public Themed {
public:
    StatusBar(OperatorWorkStatus status, QSize size, QWidget *parent = nullptr)
        : Themed(parent), status_(status) {
        if (size.height() > 0)
            setFixedSize(size);
        else {
            setFixedWidth(size.width());
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }
    void setStatus(OperatorWorkStatus status) {
        if (status == status_) return;
        status_ = status;
        update();
    }
    OperatorWorkStatus status() const { return status_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), VexoOperatorStatusCatalog::colorOf(status_, theme()));
    }

private:
    OperatorWorkStatus status_;
};

// Listens to one operator's live state for as long as it lives.
class LiveCell : public Themed {
public:
    LiveCell(std::shared_ptr<const LiveNotifier> live, QWidget *parent = nullptr)
        : Themed(parent), live_(std::move(live)) {}

protected:
    void listenLive(std::function<void(const LiveState &)> onState) {
        if (!live_) return;
        live_->changes().listen(lifetime_, std::move(onState));
    }
    const LiveState &liveState() const { return live_ ? live_->value() : clientSupervisorInitialLiveState(); }

    std::shared_ptr<const LiveNotifier> live_;
    async::Lifetime lifetime_;
};

// The status bar over the row's height, 8 px, and the operator's label.
class OperatorCell : public LiveCell {
public:
    OperatorCell(const ClientSupervisorDepartmentUser &user, std::shared_ptr<const LiveNotifier> live)
        : LiveCell(std::move(live)) {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Style::gap);
        tooltipHolder_ = new QWidget(this);
        tooltipHolder_->setObjectName(ClientSupervisorDepartmentsPage::presenceTooltipKeyPrefix + user.id);
        tooltipHolder_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        auto *holderLayout = new QVBoxLayout(tooltipHolder_);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        bar_ = new StatusBar(displayedStatus(liveState()), QSize(Style::barWidth, 0), tooltipHolder_);
        bar_->setObjectName(ClientSupervisorDepartmentsPage::presenceKeyPrefix + user.id);
        holderLayout->addWidget(bar_);
        line->addWidget(tooltipHolder_);
        const QString label = clientSupervisorDepartmentOperatorLabel(user);
        line->addWidget(
            new VexoDataTableTextCell({.text = label,
                                       .tooltip = user.extension ? label + u" · "_s + *user.extension : label,
                                       .textAlign = Qt::AlignLeft,
                                       .maxLines = 2}),
            1);
        showStatus(liveState());
        listenLive([this](const LiveState &state) { showStatus(state); });
    }
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, Style::rowHeight - 1}; }
    QSize minimumSizeHint() const override { return {0, Style::rowHeight - 1}; }

private:
    void showStatus(const LiveState &state) {
        const OperatorWorkStatus status = displayedStatus(state);
        if (shown_ == status) return;  // a change of the calls alone
        shown_ = status;
        bar_->setStatus(status);
        const QString label = VexoOperatorStatusCatalog::labelOf(status);
        bar_->setToolTip(label);
        tooltipHolder_->setToolTip(label);
    }

    QWidget *tooltipHolder_;
    StatusBar *bar_;
    std::optional<OperatorWorkStatus> shown_;
};

// One call's icon and running counter. A summary keeps its two slots and gives them other calls.
class CounterSlot : public Themed {
public:
    explicit CounterSlot(QWidget *parent) : Themed(parent) {
        setFixedWidth(Style::slotWidth);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Style::slotGap);
        auto *iconBox = new QWidget(this);
        iconBox->setFixedSize(Style::slotIconBox, Style::slotIconBox);
        auto *iconLayout = new QVBoxLayout(iconBox);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        icon_ = new VexoGlyph({.glyph = VexoIcon::globe, .size = Style::slotIconSize}, iconBox);
        iconLayout->addWidget(icon_, 0, Qt::AlignCenter);
        line->addWidget(iconBox, 0, Qt::AlignVCenter);
        timeBox_ = new QWidget(this);
        timeBox_->setFixedWidth(Style::slotTimeWidth);
        auto *timeLayout = new QVBoxLayout(timeBox_);
        timeLayout->setContentsMargins(0, 0, 0, 0);
        time_ = new VexoDataTableTextCell({}, timeBox_);
        timeLayout->addWidget(time_);
        line->addWidget(timeBox_, 0, Qt::AlignVCenter);
    }
    // Shows `call`, its counter at `now` when the clock has been read, else no counter yet.
    void setCall(const ClientSupervisorDepartmentCall &call, const std::optional<DateTime> &now) {
        call_ = call;
        now_ = now;
        name(call.call.callId());
        themeChanged();
        if (!now_)
            time_->setProps({.key = ClientSupervisorDepartmentsPage::timeKeyPrefix + call.call.callId()});
    }
    // A hidden slot answers to no call's name.
    void clear() {
        call_.reset();
        now_.reset();
        name({});
        time_->setProps({});
    }
    void tick(const DateTime &now) {
        if (!call_) return;
        now_ = now;
        const Duration elapsed =
            clientSupervisorDepartmentElapsed(clientSupervisorDepartmentCounterStart(call_->call), now);
        const VexoColorScheme &colors = theme().colorScheme();
        const bool late = elapsed > std::chrono::seconds(Style::dangerAfterSeconds);
        time_->setProps({.text = clientSupervisorDepartmentCounterText(elapsed),
                         .style = captionStyle(theme(), late ? colors.danger : colors.textPrimary),
                         .monospace = true,
                         .textAlign = Qt::AlignRight,
                         .maxLines = 1,
                         .key = ClientSupervisorDepartmentsPage::timeKeyPrefix + call_->call.callId()});
    }

protected:
    void themeChanged() override {
        if (!call_) return;
        const VexoColorScheme &colors = theme().colorScheme();
        VexoGlyph::Props icon = icon_->props();
        icon.glyph = call_->internal ? VexoIcon::home : VexoIcon::globe;
        icon.color = call_->internal ? colors.success : colors.info;
        icon.key = ClientSupervisorDepartmentsPage::iconKeyPrefix + call_->call.callId();
        icon_->setProps(std::move(icon));
        if (now_) tick(*now_);
    }

private:
    void name(const QString &id) {
        setObjectName(id.isEmpty() ? QString() : ClientSupervisorDepartmentsPage::slotKeyPrefix + id);
        timeBox_->setObjectName(id.isEmpty() ? QString()
                                             : ClientSupervisorDepartmentsPage::timeBoxKeyPrefix + id);
        if (id.isEmpty()) {
            VexoGlyph::Props icon = icon_->props();
            icon.key.clear();
            icon_->setProps(std::move(icon));
        }
    }

    std::optional<ClientSupervisorDepartmentCall> call_;
    VexoGlyph *icon_;
    QWidget *timeBox_;
    VexoDataTableTextCell *time_;
    std::optional<DateTime> now_;
};

// The first and the last live call of an operator, and how many lie between. The slots are made
// with the first call and kept: a live change gives them other calls, and a change that leaves the
// calls as they were (a presence) touches nothing.
class CallSummaryCell : public LiveCell {
public:
    CallSummaryCell(const QString &userId, std::shared_ptr<const LiveNotifier> live,
                    const async::ValueNotifier<DateTime> &clock)
        : LiveCell(std::move(live)), userId_(userId), clock_(clock) {
        // The table names the cell itself after its slot; the summary inside carries the key.
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        summary_ = new QWidget(this);
        summary_->setObjectName(ClientSupervisorDepartmentsPage::summaryKeyPrefix + userId);
        summary_->setFixedWidth(Style::summaryWidth);
        // The height of a slot from the start: the table sizes a cell by its hint when it binds it,
        // and a summary without calls would stay 0 px high and hide the calls that come later.
        summary_->setFixedHeight(Style::summaryHeight);
        outer->addWidget(summary_, 0, Qt::AlignCenter);
        show(liveState());
        listenLive([this](const LiveState &state) {
            if (state.revision != shownRevision_) show(state);
        });
    }

private:
    void build() {
        auto *line = new QHBoxLayout(summary_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        first_ = new CounterSlot(summary_);
        line->addWidget(first_);
        line->addSpacing(Style::slotGap);
        // Without a second call its place stays empty.
        last_ = new CounterSlot(summary_);
        QSizePolicy keep = last_->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        last_->setSizePolicy(keep);
        line->addWidget(last_);
        overflow_ = new ClientSupervisorTextBlock({.size = Style::captionSize, .alignment = Qt::AlignHCenter},
                                                  summary_);
        overflow_->setFixedWidth(Style::overflowWidth);
        line->addWidget(overflow_, 0, Qt::AlignVCenter);
        line->addStretch(1);
    }

    void show(const LiveState &state) {
        shownRevision_ = state.revision;
        const auto &calls = state.calls;
        if (calls == shownCalls_ && (first_ != nullptr || calls.isEmpty())) return;
        shownCalls_ = calls;
        if (calls.isEmpty()) {
            summary_->setToolTip({});
            ticks_.end();
            listening_ = false;
            if (first_ != nullptr) {
                for (CounterSlot *slot : {first_, last_}) slot->clear(), slot->hide();
                overflow_->hide();
            }
            return;
        }
        if (first_ == nullptr) build();
        summary_->setToolTip(calls.size() > 1
                                 ? calls.first().title + u"; ещё "_s + QString::number(calls.size() - 1)
                                 : calls.first().title);
        first_->setCall(calls.first(), now_);
        first_->show();
        if (calls.size() >= 2) {
            last_->setCall(calls.last(), now_);
            last_->show();
        } else {
            last_->clear();
            last_->hide();
        }
        if (const auto between = calls.size() - 2; between > 0) {
            overflow_->setProps({.text = u"+"_s + QString::number(between),
                                 .size = Style::captionSize,
                                 .alignment = Qt::AlignHCenter,
                                 .key = ClientSupervisorDepartmentsPage::overflowKeyPrefix + userId_});
            overflow_->show();
        } else {
            overflow_->setProps({.size = Style::captionSize, .alignment = Qt::AlignHCenter});
            overflow_->hide();
        }
        if (!listening_) {
            listening_ = true;
            clock_.changes().listen(ticks_, [this](const DateTime &now) {
                now_ = now;
                first_->tick(now);
                last_->tick(now);
            });
        }
    }

    QString userId_;
    const async::ValueNotifier<DateTime> &clock_;
    QWidget *summary_;
    CounterSlot *first_ = nullptr;
    CounterSlot *last_ = nullptr;
    ClientSupervisorTextBlock *overflow_ = nullptr;
    QList<ClientSupervisorDepartmentCall> shownCalls_;
    qint64 shownRevision_ = -1;
    std::optional<DateTime> now_;
    bool listening_ = false;
    async::Lifetime ticks_;
};

// A live call in the panel: its icon, title, details and duration.
class CallCard : public Themed {
public:
    CallCard(const ClientSupervisorDepartmentCall &call, QWidget *parent) : Themed(parent), call_(call) {
        setObjectName(ClientSupervisorDepartmentsPage::cardKeyPrefix + call.call.callId());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(Style::gap, Style::gap, Style::gap, Style::gap);
        line->setSpacing(Style::gap);
        icon_ = new VexoGlyph(
            {.glyph = call.call.inbound() ? VexoIcon::incoming : VexoIcon::call, .size = Style::cardIconSize},
            this);
        line->addWidget(icon_, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(
            new ClientSupervisorTextBlock({.text = call.title, .size = 13, .maxLines = 2}, this));
        if (!call.details.isEmpty())
            texts->addWidget(new ClientSupervisorTextBlock({.text = call.details,
                                                            .size = Style::captionSize,
                                                            .color = &VexoColorScheme::textSecondary,
                                                            .maxLines = 4},
                                                           this));
        line->addLayout(texts, 1);
        duration_ = new VexoDataTableTextCell({.maxLines = 1}, this);
        duration_->setFixedWidth(64);
        line->addWidget(duration_, 0, Qt::AlignTop);
        themeChanged();
    }
    void tick(const DateTime &now) {
        now_ = now;
        const Duration elapsed =
            clientSupervisorDepartmentElapsed(clientSupervisorDepartmentCardStart(call_.call), now);
        duration_->setProps(
            {.text = clientSupervisorDepartmentCardText(elapsed),
             .style = vexoMonospaceTextStyle(captionStyle(theme(), theme().colorScheme().textSecondary)),
             .monospace = true,
             .textAlign = Qt::AlignRight,
             .maxLines = 1,
             .key = cardKey() + u"-duration"_s});
    }
    QString durationText() const { return duration_->props().text; }

protected:
    void themeChanged() override {
        VexoGlyph::Props icon = icon_->props();
        icon.color = theme().colorScheme().textSecondary;
        icon_->setProps(std::move(icon));
        if (now_) tick(*now_);
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Style::cardRadius, Style::cardRadius);
        painter.fillPath(path, theme().colorScheme().surface);
    }

private:
    QString cardKey() const { return objectName(); }

    ClientSupervisorDepartmentCall call_;
    VexoGlyph *icon_;
    VexoDataTableTextCell *duration_;
    std::optional<DateTime> now_;
};

// A wrapping line of legend items, 12 px apart and 4 px between lines.
class LegendFlow : public QWidget {
public:
    explicit LegendFlow(QWidget *parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void add(QWidget *item) {
        item->setParent(this);
        items_.push_back(item);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        int width = 0;
        for (const QWidget *item : items_) width += item->sizeHint().width() + Style::legendItemGap;
        return {std::max(0, width - Style::legendItemGap), arrange(QWIDGETSIZE_MAX, false)};
    }
    QSize minimumSizeHint() const override { return {0, arrange(width(), false)}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    int arrange(int width, bool place) const {
        int x = 0, y = 0, lineHeight = 0;
        for (QWidget *item : items_) {
            const QSize hint = item->sizeHint();
            if (x > 0 && x + hint.width() > width) {
                x = 0;
                y += lineHeight + Style::legendLineGap;
                lineHeight = 0;
            }
            if (place) item->setGeometry(x, y, hint.width(), hint.height());
            x += hint.width() + Style::legendItemGap;
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight;
    }

    std::vector<QWidget *> items_;
};

QWidget *legendLine(OperatorWorkStatus status, const QString &label) {
    auto *item = new QWidget;
    auto *line = new QHBoxLayout(item);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Style::legendInnerGap);
    line->addWidget(new StatusBar(status, QSize(Style::legendBarWidth, Style::legendBarHeight)), 0,
                    Qt::AlignVCenter);
    line->addWidget(new ClientSupervisorTextBlock(
        {.text = label, .size = Style::captionSize, .color = &VexoColorScheme::textSecondary}));
    return item;
}

class LegendIcon : public Themed {
public:
    LegendIcon(char16_t glyph, QColor VexoColorScheme::*color, const QString &label) : color_(color) {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Style::legendInnerGap);
        icon_ = new VexoGlyph({.glyph = glyph, .size = Style::slotIconSize}, this);
        line->addWidget(icon_, 0, Qt::AlignVCenter);
        line->addWidget(new ClientSupervisorTextBlock(
            {.text = label, .size = Style::captionSize, .color = &VexoColorScheme::textSecondary}));
        themeChanged();
    }

protected:
    void themeChanged() override {
        VexoGlyph::Props icon = icon_->props();
        icon.color = theme().colorScheme().*color_;
        icon_->setProps(std::move(icon));
    }

private:
    QColor VexoColorScheme::*color_;
    VexoGlyph *icon_;
};

QWidget *centredText(const QString &text, const QString &key = {}) {
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    auto *block = new ClientSupervisorTextBlock({.text = text,
                                                 .size = 13,
                                                 .color = &VexoColorScheme::textMuted,
                                                 .maxLines = 2,
                                                 .alignment = Qt::AlignHCenter,
                                                 .key = key});
    block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(block, 0, Qt::AlignVCenter);
    return holder;
}

}  // namespace

ClientSupervisorDepartmentsBodyGeometry clientSupervisorDepartmentsBodyGeometry(QSize size) {
    const int width = std::max(0, size.width());
    const int height = std::max(0, size.height());
    if (width >= kSideBySideWidth) {
        const int panel = std::clamp(int(std::lround(width * 0.34)), 280, 430);
        const int table = std::max(0, width - panel - Style::gap);
        return {.table = QRect(0, 0, table, height), .panel = QRect(width - panel, 0, panel, height)};
    }
    if (height >= kStackedMinHeight) {
        const int rest = height - Style::gap;
        const int table = rest * 3 / 5;
        return {.table = QRect(0, 0, width, table),
                .panel = QRect(0, table + Style::gap, width, rest - table)};
    }
    return {.table = QRect(0, 0, width, kShortTableHeight),
            .panel = QRect(0, kShortTableHeight + Style::gap, width, kShortPanelHeight),
            .scrolls = true,
            .contentHeight = kShortTableHeight + Style::gap + kShortPanelHeight};
}

// The warnings over the body: while any shows, the two share the height in halves, the warnings
// taking no more of theirs than they need.
class ClientSupervisorDepartmentsPage::Middle : public QWidget {
public:
    Middle(QWidget *parent) : QWidget(parent) {
        warnings_ = new QScrollArea(this);
        warnings_->setFrameShape(QFrame::NoFrame);
        warnings_->setWidgetResizable(true);
        warnings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        warnings_->viewport()->setAutoFillBackground(false);
        content_ = new QWidget;
        column_ = new QVBoxLayout(content_);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        warnings_->setWidget(content_);
        content_->setAutoFillBackground(false);
    }
    void addWarning(QWidget *warning) {
        column_->addWidget(warning);
        column_->addSpacing(Style::gap);
    }
    void setBody(QWidget *body) {
        body_ = body;
        body_->setParent(this);
    }
    void relayout() {
        bool any = false;
        for (int i = 0; i < column_->count(); ++i)
            if (QWidget *w = column_->itemAt(i)->widget(); w != nullptr && !w->isHidden()) any = true;
        warnings_->setVisible(any);
        if (!any) {
            body_->setGeometry(rect());
            return;
        }
        const int half = height() / 2;
        const int needed = content_->sizeHint().height();
        warnings_->setGeometry(0, 0, width(), std::min(needed, height() - half));
        body_->setGeometry(0, height() - half, width(), half);
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    QScrollArea *warnings_;
    QWidget *content_;
    QVBoxLayout *column_;
    QWidget *body_ = nullptr;
};

// The body: the ring, the first failure, or the table with the panel laid out by
// clientSupervisorDepartmentsBodyGeometry.
class ClientSupervisorDepartmentsPage::Body : public QWidget {
public:
    enum class Form { none, ring, failure, content };

    Body(QWidget *parent) : QWidget(parent) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        inner_ = new QWidget;
        inner_->setAutoFillBackground(false);
        scroll_->setWidget(inner_);
        inner_->setAutoFillBackground(false);
        scroll_->hide();
    }
    Form form() const { return form_; }
    void showOther(Form form, QWidget *content) {
        if (other_ != nullptr) {
            other_->hide();
            other_->deleteLater();
        }
        other_ = content;
        form_ = form;
        scroll_->hide();
        if (content != nullptr) {
            content->setParent(this);
            content->setGeometry(rect());
            content->show();
        }
    }
    void showContent(QWidget *table, QWidget *panel) {
        showOther(Form::content, nullptr);
        table_ = table;
        panel_ = panel;
        table->setParent(inner_);
        panel->setParent(inner_);
        table->show();
        panel->show();
        scroll_->show();
        relayout();
    }
    void relayout() {
        if (other_ != nullptr) other_->setGeometry(rect());
        if (form_ != Form::content) return;
        scroll_->setGeometry(rect());
        const auto geometry = clientSupervisorDepartmentsBodyGeometry(size());
        scroll_->setVerticalScrollBarPolicy(geometry.scrolls ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
        inner_->resize(width(), geometry.scrolls ? geometry.contentHeight : height());
        table_->setGeometry(geometry.table);
        panel_->setGeometry(geometry.panel);
    }
    QScrollArea *column() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    Form form_ = Form::none;
    QPointer<QWidget> other_;
    QScrollArea *scroll_;
    QWidget *inner_;
    QWidget *table_ = nullptr;
    QWidget *panel_ = nullptr;
};

// The selected operator: the header, the status change, and the active calls or the failure of
// the last change.
class ClientSupervisorDepartmentsPage::Panel : public Themed {
public:
    Panel(ClientSupervisorDepartmentsPage &page) : page_(page) {
        setObjectName(panelKey);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 1, 0, 1);
        column->setSpacing(0);
        auto *header = new QWidget(this);
        header->setFixedHeight(Style::panelHeaderHeight);
        auto *headerLine = new QHBoxLayout(header);
        headerLine->setContentsMargins(Style::gap, 0, Style::gap, 0);
        header_ = new ClientSupervisorTextBlock({.key = headerKey}, header);
        header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headerLine->addWidget(header_);
        column->addWidget(header);

        controls_ = new QWidget(this);
        auto *controlsLine = new QHBoxLayout(controls_);
        controlsLine->setContentsMargins(Style::gap, Style::gap, Style::gap, Style::gap);
        controlsLine->setSpacing(Style::gap);
        QList<VexoComboBox::Item> items;
        for (const SupervisorUserStatus status : kOfferedStatuses)
            items.push_back({.value = statusValue(status), .label = offeredLabel(status)});
        status_ = new VexoComboBox(
            {.items = items,
             .placeholder = u"Изменить статус"_s,
             .leading = [](const VexoComboBox::Item &item) -> QWidget * {
                 const auto status = statusOfValue(item.value);
                 if (!status) return nullptr;
                 return new VexoOperatorStatusIndicator(
                     {.status = clientSupervisorUserStatusWorkStatus(*status),
                      .size = Style::statusIndicatorSize});
             },
             .onChanged =
                 [this](const QString &value) { page_.controller().setStatusDraft(statusOfValue(value)); },
             .accessibleName = u"Изменить статус"_s,
             .key = statusKey},
            controls_);
        controlsLine->addWidget(status_, 1);
        apply_ = new VexoButton({.text = u"ОК"_s,
                                 .onPressed = [this] { page_.applyStatus().ignore(); },
                                 .variant = VexoButtonVariant::primary,
                                 .key = applyKey},
                                controls_);
        controlsLine->addWidget(apply_);
        column->addWidget(controls_);

        content_ = new QWidget(this);
        contentLayout_ = new QVBoxLayout(content_);
        contentLayout_->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content_, 1);
    }

    void render(const ClientSupervisorDepartmentsState &state) {
        const auto &user = state.selectedUser;
        const QString label = user ? clientSupervisorDepartmentOperatorLabel(*user) : QString();
        header_->setProps({.text = user ? label : u"ФИО выбранного оператора"_s,
                           .size = Style::captionSize,
                           .weight = QFont::DemiBold,
                           .color = user ? &VexoColorScheme::textSecondary : &VexoColorScheme::textMuted,
                           .maxLines = 2,
                           .key = headerKey});
        header_->setToolTip(user ? label : QString());
        controls_->setVisible(user.has_value());
        VexoComboBox::Props combo = status_->props();
        combo.selected = state.statusDraft ? statusValue(*state.statusDraft) : QString();
        status_->setProps(std::move(combo));
        status_->setEnabled(user.has_value() && !state.statusSubmitting);
        apply_->setEnabled(user.has_value() && !state.statusSubmitting && state.statusDraft.has_value());
        if (state.statusSubmitting != submitting_) {
            submitting_ = state.statusSubmitting;
            VexoButton::Props button = apply_->props();
            button.text = submitting_ ? QString() : u"ОК"_s;
            button.content = submitting_ ? new VexoProgressRing({.size = Style::submitRingSize}) : nullptr;
            apply_->setProps(std::move(button));
        }

        const std::optional<QString> userId = user ? std::optional(user->id) : std::nullopt;
        if (userId != userId_) {
            userId_ = userId;
            live_.end();
            liveNotifier_ = userId ? page_.controller().selectedUserLiveState() : nullptr;
            if (liveNotifier_)
                liveNotifier_->changes().listen(live_, [this](const LiveState &) { renderCalls(); });
        }
        statusFailure_ = state.statusFailure;
        renderCalls();
    }

private:
    void renderCalls() {
        ticks_.end();
        cards_.clear();
        while (QLayoutItem *item = contentLayout_->takeAt(0)) {
            if (QWidget *widget = item->widget()) widget->deleteLater();
            delete item;
        }
        if (!userId_) {
            contentLayout_->addWidget(centredText(u"Оператор не выбран"_s));
            return;
        }
        const LiveState live = liveNotifier_ ? liveNotifier_->value() : clientSupervisorInitialLiveState();
        if (live.calls.isEmpty() && !statusFailure_) {
            contentLayout_->addWidget(centredText(u"Нет активных звонков"_s));
            return;
        }
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget;
        list->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(Style::gap, Style::gap, Style::gap, Style::gap);
        column->setSpacing(Style::gap);
        if (statusFailure_) {
            column->addWidget(new VexoInfoBar({.title = u"Не удалось завершить смену статуса"_s,
                                               .content = statusFailure_->message(),
                                               .severity = VexoInfoBarSeverity::error,
                                               .key = u"client-supervisor-department-status-failure"_s}));
        }
        for (const ClientSupervisorDepartmentCall &call : live.calls) {
            cards_.push_back(new CallCard(call, list));
            cards_.back()->tick(page_.clock().value());
            column->addWidget(cards_.back());
        }
        column->addStretch(1);
        scroll->setWidget(list);
        list->setAutoFillBackground(false);  // setWidget turns it on; the panel's colour shows through
        contentLayout_->addWidget(scroll);
        if (!cards_.empty())
            page_.clock().changes().listen(ticks_, [this](const DateTime &now) {
                for (CallCard *card : cards_) card->tick(now);
            });
    }

    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme().colorScheme();
        QPainter painter(this);
        QColor background = colors.accentSoft;
        painter.fillRect(rect(), background);
        painter.fillRect(QRect(0, 0, width(), 1), colors.divider);
        painter.fillRect(QRect(0, height() - 1, width(), 1), colors.divider);
    }

    ClientSupervisorDepartmentsPage &page_;
    ClientSupervisorTextBlock *header_;
    QWidget *controls_;
    VexoComboBox *status_;
    VexoButton *apply_;
    QWidget *content_;
    QVBoxLayout *contentLayout_;
    bool submitting_ = false;
    std::optional<QString> userId_;
    std::shared_ptr<const LiveNotifier> liveNotifier_;
    std::optional<VexoClientFailure> statusFailure_;
    std::vector<CallCard *> cards_;
    async::Lifetime live_;
    async::Lifetime ticks_;
};

ClientSupervisorDepartmentsPage::ClientSupervisorDepartmentsPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), clock_(async::Scheduler::current().now()) {
    setObjectName(backgroundKey);
    const auto trimmed = [](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id || id->trimmed().isEmpty()) return std::nullopt;
        return id->trimmed();
    };
    controller_ = std::make_unique<ClientSupervisorDepartmentsController>(
        props_.dependencies, *props_.pageState, *props_.snapshotCache, trimmed(props_.route.id()),
        trimmed(props_.route.userId()),
        ClientSupervisorDepartmentsCallbacks{
            .onSelectionChanged = alive_.guard(
                [this](const std::optional<QString> &department, const std::optional<QString> &user) {
                    onSelectionChanged(department, user);
                }),
            .onChangeUserStatus = props_.onChangeUserStatus,
            .onFailure = props_.onFailure});
    searchText_.setText(controller_->state().search);
    vertical_.jumpTo(controller_->verticalOffset());
    horizontal_.jumpTo(controller_->horizontalOffset());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Style::horizontalPadding, Style::verticalPadding, Style::horizontalPadding,
                               Style::verticalPadding);
    column->setSpacing(0);

    auto *selector = new QWidget(this);
    selector->setObjectName(selectorKey);
    selector->setFixedHeight(Style::selectorHeight);
    auto *selectorLine = new QHBoxLayout(selector);
    selectorLine->setContentsMargins(0, 0, 0, 0);
    selectorLine->setSpacing(0);
    auto *title = new ClientSupervisorTextBlock(
        {.text = u"Подразделения"_s, .size = 20, .weight = QFont::DemiBold, .maxLines = 2, .key = titleKey},
        selector);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_ = title;
    selectorLine->addWidget(title, 1);
    selectorLine->addSpacing(Style::gap);
    search_ = new VexoAutoSuggestBox({.controller = &searchText_,
                                      .placeholder = u"Найти подразделение"_s,
                                      .semanticLabel = u"Поиск подразделения"_s,
                                      .emptyText = u"Подразделение не найдено"_s,
                                      .key = searchKey},
                                     selector);
    search_->setFixedWidth(Style::searchWidth);
    selectorLine->addWidget(search_, 0, Qt::AlignVCenter);
    auto *ringSlot = new QWidget(selector);
    ringSlot->setFixedWidth(Style::gap + Style::ringSize);
    auto *ringLine = new QHBoxLayout(ringSlot);
    ringLine->setContentsMargins(Style::gap, 0, 0, 0);
    searchRing_ = new VexoProgressRing(
        {.size = Style::ringSize, .key = u"client-supervisor-departments-ring"_s}, ringSlot);
    ringLine->addWidget(searchRing_, 0, Qt::AlignVCenter);
    selectorLine->addWidget(ringSlot);
    column->addWidget(selector);
    column->addSpacing(Style::selectorGap);

    middle_ = new Middle(this);
    auto *warningText = new QWidget;
    auto *warningLine = new QHBoxLayout(warningText);
    warningLine->setContentsMargins(0, 0, 0, 0);
    warningLine->addWidget(
        new ClientSupervisorTextBlock({.text = u"Показаны последние доступные данные."_s, .size = 13}));
    auto *retry = new VexoButton({.text = u"Повторить"_s,
                                  .onPressed = [this] { controller_->refresh().ignore(); },
                                  .variant = VexoButtonVariant::ghost,
                                  .compact = true,
                                  .key = u"client-supervisor-departments-warning-retry"_s});
    warningLine->addWidget(retry);
    warningLine->addStretch(1);
    warning_ = new VexoInfoBar({.title = u"Данные подразделений не обновились"_s,
                                .contentWidget = warningText,
                                .severity = VexoInfoBarSeverity::warning,
                                .key = warningKey});
    middle_->addWarning(warning_);
    streamWarning_ = new VexoInfoBar({.title = u"Мониторинг недоступен"_s,
                                      .severity = VexoInfoBarSeverity::warning,
                                      .key = streamWarningKey});
    middle_->addWarning(streamWarning_);
    body_ = new Body(nullptr);
    middle_->setBody(body_);
    column->addWidget(middle_, 1);
    column->addSpacing(Style::gap);

    auto *legend = new LegendFlow(this);
    legend->setObjectName(legendKey);
    legend->add(legendLine(OperatorWorkStatus::offline, u"Офлайн"_s));
    legend->add(legendLine(OperatorWorkStatus::onCall, u"Вызов"_s));
    legend->add(legendLine(OperatorWorkStatus::available, u"Готов"_s));
    legend->add(legendLine(OperatorWorkStatus::onBreak, u"Перерыв"_s));
    legend->add(legendLine(OperatorWorkStatus::notDisturb, u"Занят"_s));
    legend->add(new LegendIcon(VexoIcon::globe, &VexoColorScheme::info, u"Внешний"_s));
    legend->add(new LegendIcon(VexoIcon::home, &VexoColorScheme::success, u"Внутренний"_s));
    column->addWidget(legend);

    panel_ = new Panel(*this);

    ticker_ = async::Scheduler::current().schedulePeriodic(
        std::chrono::seconds(1), [this] { clock_.setValue(async::Scheduler::current().now()); });
    controller_->states().listen(lifetime_,
                                 [this](const ClientSupervisorDepartmentsState &state) { render(state); });
    render(controller_->state());
    controller_->start().ignore();
}

ClientSupervisorDepartmentsPage::~ClientSupervisorDepartmentsPage() {
    lifetime_.end();
    controller_->saveScrollOffsets(
        vertical_.isAttached() ? vertical_.offset() : controller_->verticalOffset(),
        horizontal_.isAttached() ? horizontal_.offset() : controller_->horizontalOffset());
    ticker_.cancel();
    clock_.close();
    // The cells listen to the controller's notifiers: they go before it.
    delete panel_;
    panel_ = nullptr;
    delete middle_;
    middle_ = nullptr;
    table_ = nullptr;
    controller_->dispose();
}

bool ClientSupervisorDepartmentsPage::event(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ParentChange)
        update();
    return QWidget::event(event);
}

void ClientSupervisorDepartmentsPage::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), VexoTheme::of(this).colorScheme().background);
}

void ClientSupervisorDepartmentsPage::setRoute(const ClientSupervisorRoute &route) {
    const ClientSupervisorRoute old = props_.route;
    props_.route = route;
    const auto idOf = [](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id || id->trimmed().isEmpty()) return std::nullopt;
        return id->trimmed();
    };
    const auto oldDepartment = idOf(old.id()), newDepartment = idOf(route.id());
    const auto oldUser = idOf(old.userId()), newUser = idOf(route.userId());
    if (oldDepartment == newDepartment && oldUser == newUser) return;
    if (oldDepartment && oldDepartment != newDepartment) {
        async::Scheduler::current()
            .schedule(async::Duration::zero(), alive_.guard([this] {
                vertical_.jumpTo(0);
                horizontal_.jumpTo(0);
            }))
            .detach();
    }
    controller_->syncRoute(newDepartment, newUser).ignore();
}

void ClientSupervisorDepartmentsPage::onSelectionChanged(const std::optional<QString> &departmentId,
                                                         const std::optional<QString> &userId) {
    const ClientSupervisorRoute next = !departmentId
                                           ? ClientSupervisorRoute::root(ClientSupervisorSection::departments)
                                       : !userId ? ClientSupervisorRoute::departmentDetail(*departmentId)
                                                 : ClientSupervisorRoute::userDetail(*departmentId, *userId);
    if (next == props_.route) return;
    if (const auto navigate = props_.onNavigate) navigate(next.toApplicationRoute());
}

void ClientSupervisorDepartmentsPage::restoreSelectedDepartmentAfterSearch(bool focused) {
    if (focused) return;
    const auto &selected = controller_->state().selectedDepartment;
    const QString title = selected ? selected->title : QString();
    if (searchText_.text() != title) searchText_.setText(title);
    controller_->setSearch({});
}

void ClientSupervisorDepartmentsPage::chooseDepartment(int index) {
    if (index < 0 || index >= suggestions_.size()) return;
    const ClientSupervisorDepartmentOption option = suggestions_[index];
    searchText_.setText(option.title);
    vertical_.jumpTo(0);
    horizontal_.jumpTo(0);
    controller_->selectDepartment(option.id).ignore();
}

void ClientSupervisorDepartmentsPage::render(const ClientSupervisorDepartmentsState &state) {
    renderSelector(state);
    renderWarnings(state);
    renderBody(state);
    keepSearchInStep(state);
}

void ClientSupervisorDepartmentsPage::renderSelector(const ClientSupervisorDepartmentsState &state) {
    suggestions_ = state.filteredDepartments;
    const bool several = state.departments.size() >= 2;
    VexoAutoSuggestBox::Props props = search_->props();
    props.placeholder = several ? u"Найти подразделение"_s : u"Нет доступных подразделений"_s;
    props.enabled = several && !state.loading;
    props.itemCount = int(suggestions_.size());
    props.itemBuilder = [this](int index) -> QWidget * {
        const ClientSupervisorDepartmentOption &option = suggestions_[index];
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Style::gap);
        auto *title = new ClientSupervisorTextBlock({.text = option.title, .size = 13, .maxLines = 2});
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(title, 1);
        line->addWidget(new ClientSupervisorTextBlock({.text = QString::number(option.userCount),
                                                       .size = Style::captionSize,
                                                       .color = &VexoColorScheme::textSecondary}));
        return row;
    };
    props.onChosen = [this](int index) { chooseDepartment(index); };
    props.onTextChanged = [this](const QString &text) { controller_->setSearch(text); };
    props.onFocusChanged = [this](bool focused) { restoreSelectedDepartmentAfterSearch(focused); };
    search_->setProps(std::move(props));
    searchRing_->setVisible(state.refreshing);
}

void ClientSupervisorDepartmentsPage::renderWarnings(const ClientSupervisorDepartmentsState &state) {
    warning_->setVisible(state.failure.has_value() && state.hasSnapshot);
    if (auto *retry = warning_->findChild<VexoButton *>(u"client-supervisor-departments-warning-retry"_s))
        retry->setEnabled(!state.refreshing);
    const ClientCallsMonitorSnapshot &monitor = state.monitorSnapshot;
    const bool watchFailed = monitor.failure().has_value() && !monitor.connecting() && !monitor.live();
    if (watchFailed) {
        auto *bar = static_cast<VexoInfoBar *>(streamWarning_);
        VexoInfoBar::Props props = bar->props();
        props.content = monitor.failure()->message();
        bar->setProps(std::move(props));
    }
    streamWarning_->setVisible(watchFailed);
    middle_->relayout();
}

VexoDataTable::Props ClientSupervisorDepartmentsPage::tableProps(
    const ClientSupervisorDepartmentsState &state) {
    auto *empty = centredText(state.departments.isEmpty() ? u"Нет доступных подразделений с операторами"_s
                                                          : u"В подразделении нет операторов"_s,
                              u"client-supervisor-departments-empty"_s);
    return {.columns = {{.key = u"operator"_s,
                         .title = u"Операторы"_s,
                         .alignment = VexoDataTableAlignment::start,
                         .flex = 4,
                         .minWidth = 220,
                         .padding = {0, 0, 0, 0}},
                        {.key = u"calls"_s,
                         .title = u"Вызовы"_s,
                         .alignment = VexoDataTableAlignment::center,
                         .width = 200,
                         .minWidth = 72,
                         .padding = {Style::gap, 0, Style::gap, 0}}},
            .rowCount = int(users_.size()),
            .rowBuilder = [this](int index) { return row(index); },
            .rowHeight = Style::rowHeight,
            .headerHeight = Style::headerHeight,
            .minWidth = Style::tableMinWidth,
            .verticalController = &vertical_,
            .horizontalController = &horizontal_,
            .emptyPlaceholder = empty,
            .backgroundColor = VexoTheme::of(this).colorScheme().background,
            .key = tableKey};
}

void ClientSupervisorDepartmentsPage::renderBody(const ClientSupervisorDepartmentsState &state) {
    if (state.loading && !state.hasSnapshot) {
        if (body_->form() == Body::Form::ring) return;
        if (table_ != nullptr) table_->deleteLater();  // a later load builds a new one
        table_ = nullptr;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->addWidget(
            new VexoProgressRing({.size = 32, .key = u"client-supervisor-departments-loading"_s}), 0,
            Qt::AlignCenter);
        if (panel_->parent() != this) panel_->setParent(this), panel_->hide();
        body_->showOther(Body::Form::ring, holder);
        return;
    }
    if (!state.hasSnapshot && state.failure) {
        if (body_->form() == Body::Form::failure) return;
        if (table_ != nullptr) table_->deleteLater();  // a later load builds a new one
        table_ = nullptr;
        auto *failure = new QWidget;
        failure->setObjectName(u"client-supervisor-departments-initial-failure"_s);
        auto *layout = new QVBoxLayout(failure);
        layout->setSpacing(Style::gap);
        layout->addStretch(1);
        auto *text = new ClientSupervisorTextBlock(
            {.text = u"Не удалось загрузить подразделения"_s, .size = 13, .alignment = Qt::AlignHCenter});
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(text);
        layout->addWidget(new VexoButton({.text = u"Повторить"_s,
                                          .onPressed = [this] { controller_->refresh().ignore(); },
                                          .variant = VexoButtonVariant::secondary,
                                          .key = u"client-supervisor-departments-retry"_s}),
                          0, Qt::AlignHCenter);
        layout->addStretch(1);
        if (panel_->parent() != this) panel_->setParent(this), panel_->hide();
        body_->showOther(Body::Form::failure, failure);
        return;
    }
    const bool rowsChanged = users_ != state.users;
    const std::optional<QString> selected =
        state.selectedUser ? std::optional(state.selectedUser->id) : std::nullopt;
    const bool selectionChanged = selected != selectedUserId_;
    const bool emptyTextChanged = table_ == nullptr || state.departments.isEmpty() != departmentsEmpty_;
    users_ = state.users;
    selectedUserId_ = selected;
    departmentsEmpty_ = state.departments.isEmpty();
    if (body_->form() != Body::Form::content || table_ == nullptr) {
        table_ = new VexoDataTable(tableProps(state));
        body_->showContent(table_, panel_);
    } else if (rowsChanged || selectionChanged || emptyTextChanged) {
        // Only a change of the rows or of the selection rebinds them: a live event never comes here.
        table_->setProps(tableProps(state));
    }
    panel_->render(state);
}

void ClientSupervisorDepartmentsPage::keepSearchInStep(const ClientSupervisorDepartmentsState &state) {
    const auto &department = state.selectedDepartment;
    const std::pair<QString, QString> pair{department ? department->id : QString(),
                                           department ? department->title : QString()};
    if (writtenSelection_ == pair) return;
    writtenSelection_ = pair;
    async::Scheduler::current()
        .schedule(async::Duration::zero(), alive_.guard([this, title = pair.second] {
            if (search_->input()->isFocused() || !controller_->state().search.isEmpty()) return;
            if (searchText_.text() != title) searchText_.setText(title);
        }))
        .detach();
}

VexoDataTableRow ClientSupervisorDepartmentsPage::row(int index) const {
    const ClientSupervisorDepartmentUser &user = users_[index];
    const QString label = clientSupervisorDepartmentOperatorLabel(user);
    auto *page = const_cast<ClientSupervisorDepartmentsPage *>(this);
    VexoDataTableRow row{.key = rowKeyPrefix + user.id,
                         .onPressed = [page, id = user.id] { page->controller_->selectUser(id); },
                         .selected = selectedUserId_ && *selectedUserId_ == user.id,
                         .semanticLabel = label + u", "_s + user.extension.value_or(user.id)};
    row.cells.insert(u"operator"_s, VexoDataTableWidgetCell{[page, user] {
                         return new OperatorCell(user, page->controller_->liveStateFor(user.id));
                     }});
    row.cells.insert(u"calls"_s, VexoDataTableWidgetCell{[page, id = user.id] {
                         return new CallSummaryCell(id, page->controller_->liveStateFor(id), page->clock_);
                     }});
    return row;
}

async::Future<void> ClientSupervisorDepartmentsPage::applyStatus() {
    const ClientSupervisorDepartmentsState read = controller_->state();
    if (!read.statusDraft || !read.selectedUser || read.statusSubmitting) co_return;
    const SupervisorUserStatus status = *read.statusDraft;
    const QString userId = read.selectedUser->id;
    const auto alive = alive_.token();
    if (status == SupervisorUserStatus::offline) {
        auto *text = new ClientSupervisorTextBlock(
            {.text = u"Оператор будет отключён от обработки вызовов."_s, .size = 13, .maxLines = 4});
        auto *dialog = new VexoContentDialog({.title = u"Перевести оператора в офлайн?"_s,
                                              .content = text,
                                              .cancelText = u"Отмена"_s,
                                              .confirmText = u"ОК"_s,
                                              .key = u"client-supervisor-departments-offline-dialog"_s},
                                             this);
        dialog->setMaximumWidth(Style::dialogMaxWidth);
        const async::Future<bool> answer = dialog->answer();
        dialog->open();
        const bool confirmed = co_await answer;
        if (!alive || !confirmed) co_return;
    }
    const ClientSupervisorDepartmentsState now = controller_->state();
    if (!now.selectedUser || now.selectedUser->id != userId || now.statusDraft != status ||
        now.statusSubmitting)
        co_return;
    co_await controller_->submitStatus();
}

}  // namespace vexo
