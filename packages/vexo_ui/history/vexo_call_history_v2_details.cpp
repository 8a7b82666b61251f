#include "vexo_ui/history/vexo_call_history_v2_details.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"
#include "vexo_ui/foundation/vexo_toolkit_theme.h"
#include "vexo_ui/history/vexo_call_recording_player.h"
#include "vexo_ui/table/vexo_scroll_bar.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

namespace {

QString orDash(const std::optional<QString> &value) {
    return value && !value->isEmpty() ? *value : QStringLiteral("—");
}

QString orDash(const QString &value) {
    return value.isEmpty() ? QStringLiteral("—") : value;
}

void styleLabel(QLabel *label, int pixelSize, QFont::Weight weight, QColor color) {
    QFont font = VexoTextStyle{.pixelSize = pixelSize, .weight = weight}.font();
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel *keyedLabel(const QString &text, const QString &key, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    return label;
}

// The stage buttons in a row of their natural width, moved sideways by the wheel when they are
// wider than the card.
class StageStrip : public QWidget {
public:
    StageStrip(QWidget *row, QWidget *parent) : QWidget(parent), row_(row) { row_->setParent(this); }
    void refit() {
        row_->adjustSize();
        scrollTo(offset_);
    }

protected:
    void resizeEvent(QResizeEvent *) override { refit(); }
    void wheelEvent(QWheelEvent *event) override {
        const QPoint angle = event->angleDelta();
        scrollTo(offset_ - (angle.x() != 0 ? angle.x() : angle.y()) / 2);
        event->accept();
    }

private:
    void scrollTo(int offset) {
        offset_ = std::clamp(offset, 0, std::max(0, row_->width() - width()));
        row_->setGeometry(-offset_, 0, row_->width(), height());
    }

    QWidget *row_;
    int offset_ = 0;
};

// The two field columns: side by side, 24 px apart, from 600 px of width, else one below the other.
class FieldColumns : public QWidget {
public:
    FieldColumns(const VexoCallHistoryV2DetailsStyle &style, QWidget *parent)
        : QWidget(parent),
          style_(style),
          first_(column("vexo-history-v2-details-fields-first")),
          second_(column("vexo-history-v2-details-fields-second")) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setFields(const VexoCallHistoryDetailsFields &fields, const VexoColorScheme &colors) {
        fill(first_, fields.first, colors);
        fill(second_, fields.second, colors);
        place();
        updateGeometry();
    }

    bool sideBySide(int width) const { return width >= style_.sideBySideFrom; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (sideBySide(width)) {
            const int w = (width - style_.columnGap) / 2;
            return std::max(columnHeight(first_, w), columnHeight(second_, w));
        }
        return columnHeight(first_, width) + style_.stackedGap + columnHeight(second_, width);
    }
    QSize sizeHint() const override { return {style_.width - 2 * style_.padding, heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    QWidget *column(const char *key) {
        auto *widget = new QWidget(this);
        widget->setObjectName(QLatin1String(key));
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        return widget;
    }
    static int columnHeight(const QWidget *column, int width) {
        return column->layout()->totalHeightForWidth(width);
    }
    void fill(QWidget *column, const std::vector<VexoCallHistoryDetailsField> &fields,
              const VexoColorScheme &colors) {
        QLayout *layout = column->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const VexoCallHistoryDetailsField &field : fields) {
            auto *row = new QWidget(column);
            row->setObjectName(QStringLiteral("vexo-history-v2-details-field-") + field.label);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, style_.fieldPadding, 0, style_.fieldPadding);
            line->setSpacing(0);
            auto *label = new QLabel(field.label, row);
            label->setFixedWidth(style_.labelWidth);
            // A label longer than its column goes on in a second line rather than under the value.
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            styleLabel(label, style_.labelSize, QFont::Normal, colors.textMuted);
            auto *value = new QLabel(field.value, row);
            value->setObjectName(QStringLiteral("vexo-history-v2-details-value-") + field.label);
            value->setWordWrap(true);
            value->setTextFormat(Qt::PlainText);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            styleLabel(value, style_.valueSize, QFont::Normal, colors.textPrimary);
            value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            line->addWidget(label, 0, Qt::AlignTop);
            line->addWidget(value, 1, Qt::AlignTop);
            layout->addWidget(row);
        }
    }
    void place() {
        const int w = width();
        if (sideBySide(w)) {
            const int columnWidth = (w - style_.columnGap) / 2;
            first_->setGeometry(0, 0, columnWidth, columnHeight(first_, columnWidth));
            second_->setGeometry(columnWidth + style_.columnGap, 0, columnWidth,
                                 columnHeight(second_, columnWidth));
        } else {
            const int firstHeight = columnHeight(first_, w);
            first_->setGeometry(0, 0, w, firstHeight);
            second_->setGeometry(0, firstHeight + style_.stackedGap, w, columnHeight(second_, w));
        }
    }

    VexoCallHistoryV2DetailsStyle style_;
    QWidget *first_;
    QWidget *second_;
};

// The fields under the stage strip, taking the height left and scrolling vertically with the kit's
// scrollbar when they need more.
class FieldsViewport : public QWidget {
public:
    FieldsViewport(QWidget *content, QWidget *parent)
        : QWidget(parent),
          content_(content),
          bar_(new VexoScrollBar({.orientation = Qt::Vertical,
                                  .controller = &controller_,
                                  .key = QStringLiteral("vexo-history-v2-details-fields-scrollbar")},
                                 this)) {
        content_->setParent(this);
        controller_.attach(this, [] {});
        controller_.changes().listen(lifetime_, [this](const VexoScrollPosition &) { place(); });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    ~FieldsViewport() override {
        lifetime_.end();
        delete bar_;
        controller_.detach(this);
    }
    void refit() {
        controller_.setExtents(this, content_->heightForWidth(width()), height());
        place();
    }
    QSize sizeHint() const override { return {0, content_->heightForWidth(content_->sizeHint().width())}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { refit(); }
    void wheelEvent(QWheelEvent *event) override {
        controller_.scrollBy(-event->angleDelta().y() / 2.0);
        event->accept();
    }

private:
    void place() {
        const int contentHeight = content_->heightForWidth(width());
        content_->setGeometry(0, -int(std::lround(controller_.offset())), width(), contentHeight);
        const int thickness = VexoScrollBarStyle{}.thickness;
        bar_->setGeometry(width() - thickness, 0, thickness, height());
        bar_->setVisible(contentHeight > height());
        bar_->raise();
    }

    QWidget *content_;
    VexoScrollController controller_;
    VexoScrollBar *bar_;
    async::Lifetime lifetime_;
};

}  // namespace

QString vexoCallHistoryQueueResultText(CallHistoryV2QueueStatus status) {
    switch (status) {
        case CallHistoryV2QueueStatus::missed:
            return QStringLiteral("Пропущен");
        case CallHistoryV2QueueStatus::canceled:
            return QStringLiteral("Сброшен");
        case CallHistoryV2QueueStatus::short_:
            return QStringLiteral("Короткий");
        case CallHistoryV2QueueStatus::unsuccessful:
            return QStringLiteral("Неудачный");
        case CallHistoryV2QueueStatus::success:
            return QStringLiteral("Успешный");
        case CallHistoryV2QueueStatus::unspecified:
        case CallHistoryV2QueueStatus::unknown:
            break;
    }
    return QStringLiteral("Не определено");
}

VexoCallHistoryDetailsFields vexoCallHistoryV2DetailsFields(const VexoCallHistoryV2Row &row) {
    const CallHistoryV2Record &record = row.record();
    VexoCallHistoryDetailsFields fields;
    fields.first = {
        {QStringLiteral("Абонент А"), row.partyALabel()},
        {QStringLiteral("Абонент Б"), row.partyBLabel()},
        {QStringLiteral("Кампания"), orDash(row.campaignName())},
        {QStringLiteral("Групповой номер"), orDash(row.queueName())},
        {QStringLiteral("Направление"), row.type().label},
        {QStringLiteral("ID записи"), row.recordId()},
    };
    fields.second = {
        {QStringLiteral("Завершение"), row.status().label},
        {QStringLiteral("Ожидание"), row.waitingLabel()},
        {QStringLiteral("Разговор"), row.durationLabel()},
        {QStringLiteral("Call ID"), orDash(record.callId())},
        {QStringLiteral("Родитель"), orDash(record.parentCallId())},
    };
    if (!record.customerId().isEmpty())
        fields.second.push_back({QStringLiteral("Customer ID"), record.customerId()});
    if (!row.transferredBy().isEmpty())
        fields.second.push_back({QStringLiteral("Перевёл"), row.transferredBy()});
    if (record.holdDuration()) {
        fields.second.push_back(
            {QStringLiteral("Удержание"), history_text::duration(*record.holdDuration())});
    }
    if (record.queue()) {
        fields.second.push_back(
            {QStringLiteral("Результат в ГН"), vexoCallHistoryQueueResultText(record.queue()->status)});
    }
    if (const std::optional<CallHistoryV2Ivr> &ivr = record.ivr()) {
        fields.second.push_back(
            {QStringLiteral("IVR"),
             ivr->menuId + QStringLiteral(" · ") + ivr->destination + QStringLiteral(" · ") + ivr->status});
    }
    return fields;
}

QString vexoCallHistoryV2DetailsCopyText(const VexoCallHistoryV2Row &row) {
    const VexoCallHistoryDetailsFields fields = vexoCallHistoryV2DetailsFields(row);
    QStringList lines;
    for (const auto *column : {&fields.first, &fields.second}) {
        for (const VexoCallHistoryDetailsField &field : *column)
            lines << field.label + QStringLiteral(": ") + field.value;
    }
    return row.dateLabel() + u' ' + row.timeLabel() + u'\n' + lines.join(u'\n');
}

int VexoCallHistoryV2Details::widthFor(int offered) {
    return std::min(VexoCallHistoryV2DetailsStyle{}.width, std::max(0, offered));
}

VexoCallHistoryV2Details::VexoCallHistoryV2Details(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-history-v2-details"));
    setFocusPolicy(Qt::StrongFocus);
    build();
    renderTexts();
    renderStages();
    renderFields();
    renderRecording();
    scheduleSync();
}

VexoCallHistoryV2Details::~VexoCallHistoryV2Details() {
    // A recording never keeps playing after its card went away.
    if (props_.recordingController != nullptr) {
        try {
            props_.recordingController->close().ignore();
        } catch (...) {
            detail::reportCallbackError(std::current_exception());
        }
    }
}

void VexoCallHistoryV2Details::build() {
    const VexoThemeData &theme = theme_.data();
    auto *shadow = new VexoShadowEffect(this);
    shadow->setShadow(theme.shadows().high, style_.radius);
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
    column->setSpacing(style_.gap);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    title_ = keyedLabel(QStringLiteral("Информация о звонке"),
                        QStringLiteral("vexo-history-v2-details-title"), this);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(new VexoIconButton({.glyph = VexoIcon::copy,
                                            .iconSize = style_.copyIconSize,
                                            .tooltip = QStringLiteral("Скопировать информацию"),
                                            .onPressed = [this] { copy(); },
                                            .size = style_.copyButtonSize,
                                            .key = QStringLiteral("vexo-history-v2-details-copy")},
                                           this));
    titleRow->addWidget(new VexoCloseButton({.onPressed = [this] { invokeCallback(props_.onClose); },
                                             .tooltip = QStringLiteral("Закрыть"),
                                             .key = QStringLiteral("vexo-history-v2-details-close")},
                                            this));
    column->addLayout(titleRow);

    dateLine_ = keyedLabel({}, QStringLiteral("vexo-history-v2-details-date"), this);
    column->addWidget(dateLine_);

    stages_ = new QWidget;
    auto *stageRow = new QHBoxLayout(stages_);
    stageRow->setContentsMargins(0, 0, 0, 0);
    stageRow->setSpacing(style_.stageGap);
    strip_ = new StageStrip(stages_, this);
    strip_->setObjectName(QStringLiteral("vexo-history-v2-details-stages"));
    strip_->setFixedHeight(style_.stripHeight);
    column->addWidget(strip_);

    fields_ = new FieldColumns(style_, nullptr);
    fieldsScroll_ = new FieldsViewport(fields_, this);
    fieldsScroll_->setObjectName(QStringLiteral("vexo-history-v2-details-fields"));
    column->addWidget(fieldsScroll_, 1);

    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("vexo-history-v2-details-divider"));
    divider_->setFixedHeight(style_.lineWidth);
    divider_->setAutoFillBackground(true);
    column->addWidget(divider_);

    recordingPart_ = new QWidget(this);
    recordingPart_->setObjectName(QStringLiteral("vexo-history-v2-details-recording"));
    recordingLayout_ = new QVBoxLayout(recordingPart_);
    recordingLayout_->setContentsMargins(0, 0, 0, 0);
    recordingLayout_->setSpacing(style_.headingGap);
    column->addWidget(recordingPart_);

    note_ = keyedLabel(QStringLiteral("Связи показаны в пределах текущей выборки."),
                       QStringLiteral("vexo-history-v2-details-note"), this);
    column->addWidget(note_);
}

void VexoCallHistoryV2Details::renderTexts() {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    styleLabel(title_, style_.titleSize, QFont::DemiBold, colors.textPrimary);
    dateLine_->setText(props_.row.dateLabel() + QStringLiteral(" · ") + props_.row.timeLabel());
    styleLabel(dateLine_, style_.valueSize, QFont::Normal, colors.textSecondary);
    styleLabel(note_, style_.noteSize, QFont::Normal, colors.textMuted);
    QPalette palette = divider_->palette();
    palette.setColor(QPalette::Window, colors.divider);
    divider_->setPalette(palette);
}

void VexoCallHistoryV2Details::renderStages() {
    QLayout *row = stages_->layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        // The press of a stage button rebuilds the strip from inside that button's click: the old
        // buttons go once the click has returned.
        if (QWidget *button = item->widget()) {
            button->hide();
            button->setObjectName(QString());
            button->deleteLater();
        }
        delete item;
    }
    int position = 0;
    for (const VexoCallHistoryV2Row &stage : props_.chainRows) {
        ++position;
        const bool shown = stage.recordId() == props_.row.recordId();
        row->addWidget(
            new VexoButton({.text = QString::number(position) + QStringLiteral(" · ") + stage.stageLabel(),
                            .onPressed =
                                [this, stage] {
                                    // The owner answers with new props, which rebuild this strip.
                                    const auto callback = props_.onSelectStage;
                                    invokeCallback(callback, stage);
                                },
                            .variant = shown ? VexoButtonVariant::primary : VexoButtonVariant::secondary,
                            .height = style_.stripHeight,
                            .key = QStringLiteral("vexo-history-details-stage-") + stage.recordId()},
                           stages_));
    }
    static_cast<StageStrip *>(strip_)->refit();
}

void VexoCallHistoryV2Details::renderFields() {
    static_cast<FieldColumns *>(fields_)->setFields(vexoCallHistoryV2DetailsFields(props_.row),
                                                    theme_.data().colorScheme());
    static_cast<FieldsViewport *>(fieldsScroll_)->refit();
}

void VexoCallHistoryV2Details::renderRecording() {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    while (QLayoutItem *item = recordingLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    player_ = nullptr;
    const auto status = [&](const QString &text) {
        auto *label =
            keyedLabel(text, QStringLiteral("vexo-history-v2-details-recording-status"), recordingPart_);
        styleLabel(label, style_.valueSize, QFont::Normal, colors.textSecondary);
        recordingLayout_->addWidget(label);
    };
    if (!props_.row.hasRecording()) {
        status(QStringLiteral("Запись разговора отсутствует"));
    } else if (props_.recordingPreparing) {
        status(QStringLiteral("Подготовка записи…"));
    } else if (!props_.recording) {
        status(QStringLiteral("Запись сейчас недоступна"));
    } else {
        auto *heading =
            keyedLabel(QStringLiteral("Запись разговора"),
                       QStringLiteral("vexo-history-v2-details-recording-heading"), recordingPart_);
        styleLabel(heading, style_.valueSize, QFont::DemiBold, colors.textPrimary);
        recordingLayout_->addWidget(heading);
        player_ = new VexoCallRecordingPlayer({.controller = props_.recordingController}, recordingPart_);
        recordingLayout_->addWidget(player_);
    }
}

void VexoCallHistoryV2Details::setProps(Props props) {
    Props previous = std::exchange(props_, std::move(props));
    const auto url = [](const Props &p) { return p.recording ? p.recording->url : QUrl(); };
    const bool resync = previous.row.recordId() != props_.row.recordId() ||
                        previous.recordingController != props_.recordingController ||
                        url(previous) != url(props_);
    renderTexts();
    renderStages();
    renderFields();
    const bool recordingChanged = previous.row.hasRecording() != props_.row.hasRecording() ||
                                  previous.recordingPreparing != props_.recordingPreparing ||
                                  previous.recording != props_.recording ||
                                  previous.recordingController != props_.recordingController;
    if (recordingChanged) renderRecording();
    if (resync) scheduleSync();
}

void VexoCallHistoryV2Details::scheduleSync() {
    const quint64 counter = ++syncCounter_;
    // After the current frame: the owner may hand several changes in one frame, and only the last
    // one's recording is worth loading.
    async::Scheduler::current()
        .schedule(async::Duration::zero(), alive_.guard([this, counter] { sync(counter); }))
        .detach();
}

void VexoCallHistoryV2Details::sync(quint64 counter) {
    if (counter != syncCounter_) return;
    VexoCallRecordingPlaybackController *controller = props_.recordingController;
    if (controller == nullptr) return;
    if (props_.recording) {
        controller->open(*props_.recording).ignore();
    } else {
        controller->close().ignore();
    }
}

void VexoCallHistoryV2Details::copy() {
    QGuiApplication::clipboard()->setText(vexoCallHistoryV2DetailsCopyText(props_.row));
}

QSize VexoCallHistoryV2Details::sizeHint() const {
    return {style_.width, QWidget::sizeHint().height()};
}

bool VexoCallHistoryV2Details::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        renderTexts();
        renderFields();
        renderRecording();
        update();
    }
    return QWidget::event(event);
}

void VexoCallHistoryV2Details::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.border, style_.lineWidth));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(box, style_.radius, style_.radius);
}

void VexoCallHistoryV2Details::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        const auto callback = props_.onClose;
        invokeCallback(callback);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VexoCallHistoryV2Details::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

}  // namespace vexo
