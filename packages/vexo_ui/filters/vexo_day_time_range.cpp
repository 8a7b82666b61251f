#include "vexo_ui/filters/vexo_day_time_range.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_toolkit_button.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_time_input.h"
#include "vexo_ui/filters/vexo_time_text.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

const QString kDefaultStart = QStringLiteral("09:00");
const QString kDefaultEnd = QStringLiteral("18:00");

}  // namespace

QString vexoTimeOfDayText(const ClientTimeOfDayValue &time) {
    if (time.isEndOfDay()) return QStringLiteral("24:00");
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QString> vexoDayTimeRangeText(const std::optional<ClientDayTimeRangeFilterValue> &value) {
    if (!value || !value->from() || !value->to()) return std::nullopt;
    return vexoTimeOfDayText(*value->from()) + QStringLiteral("–") + vexoTimeOfDayText(*value->to());
}

DayTimeFlyout::DayTimeFlyout(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      start_(props_.value && props_.value->from() ? vexoTimeOfDayText(*props_.value->from()) : kDefaultStart),
      end_(props_.value && props_.value->to() ? vexoTimeOfDayText(*props_.value->to()) : kDefaultEnd) {
    setObjectName(QStringLiteral("vexo-day-time-flyout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *inputs = new QHBoxLayout();
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->setSpacing(style_.gap);
    startInput_ = new VexoTimeInput({.controller = &start_,
                                     .placeholder = QStringLiteral("С"),
                                     .semanticLabel = QStringLiteral("Время, начало"),
                                     .allowEndOfDay = false,
                                     .key = QStringLiteral("vexo-day-time-start")},
                                    this);
    inputs->addWidget(startInput_, 1);
    endInput_ = new VexoTimeInput({.controller = &end_,
                                   .placeholder = QStringLiteral("До"),
                                   .semanticLabel = QStringLiteral("Время, окончание"),
                                   .allowEndOfDay = props_.allowEndOfDay,
                                   .key = QStringLiteral("vexo-day-time-end")},
                                  this);
    inputs->addWidget(endInput_, 1);
    column->addLayout(inputs);
    errorGap_ = new QWidget(this);
    errorGap_->setFixedHeight(style_.errorGap);
    errorGap_->hide();
    column->addWidget(errorGap_);
    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("vexo-day-time-error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    column->addWidget(errorLabel_);
    column->addSpacing(style_.gap);

    auto *actions = new QHBoxLayout();
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(style_.gap);
    auto *leftText = new QLabel(props_.allowEmpty ? QStringLiteral("Не выбрано") : QStringLiteral("Отмена"));
    leftText->setAlignment(Qt::AlignCenter);
    auto *left =
        new VexoToolkitButton({.content = leftText,
                               .onPressed =
                                   [this] {
                                       if (props_.allowEmpty) {
                                           invokeCallback(props_.onApply, ClientDayTimeRangeFilterValue());
                                       } else {
                                           invokeCallback(props_.onCancel);
                                       }
                                   },
                               .height = 32,
                               .key = props_.allowEmpty ? QStringLiteral("vexo-day-time-clear")
                                                        : QStringLiteral("vexo-day-time-cancel")},
                              this);
    auto *apply = new VexoButton({.text = QStringLiteral("Применить"),
                                  .onPressed = [this] { this->apply(); },
                                  .variant = VexoButtonVariant::primary,
                                  .expand = true,
                                  .key = QStringLiteral("vexo-day-time-apply")},
                                 this);
    actions->addWidget(left, 1);
    actions->addWidget(apply, 1);
    column->addLayout(actions);
    applyTheme();
}

DayTimeFlyout::~DayTimeFlyout() {
    // The inputs use the controllers held here: they go first, before the members they point at.
    delete startInput_;
    delete endInput_;
}

bool DayTimeFlyout::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void DayTimeFlyout::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle text = theme.toolkitTheme().typography().body.withColor(theme.colorScheme().danger);
    text.pixelSize = style_.errorPixelSize;
    errorLabel_->setFont(text.font());
    QPalette palette = errorLabel_->palette();
    palette.setColor(QPalette::WindowText, text.color);
    errorLabel_->setPalette(palette);
}

void DayTimeFlyout::setError(std::optional<QString> error) {
    error_ = std::move(error);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    errorGap_->setVisible(error_.has_value());
}

void DayTimeFlyout::apply() {
    VexoTimeText::normalizeController(start_, false);
    VexoTimeText::normalizeController(end_, props_.allowEndOfDay);
    const std::optional<int> from = VexoTimeText::parseMinutes(start_.text(), false);
    const std::optional<int> to = VexoTimeText::parseMinutes(end_.text(), props_.allowEndOfDay);
    if (!from || !to) {
        setError(QStringLiteral("Формат ЧЧ:ММ"));
        return;
    }
    if (*from >= *to) {
        setError(QStringLiteral("Окончание должно быть позже начала"));
        return;
    }
    setError(std::nullopt);
    invokeCallback(props_.onApply,
                   ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(*from), ClientTimeOfDayValue(*to)));
}

DayTimeRangeControl::DayTimeRangeControl(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    picker_ = new PickerButton({.label = props_.label,
                                .valueText = vexoDayTimeRangeText(props_.value),
                                .onPressed = [this] { open(); },
                                .icon = VexoIcon::calendar},
                               this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayTimeRangeControl::setProps(Props props) {
    props_ = std::move(props);
    picker_->setProps({.label = props_.label,
                       .valueText = vexoDayTimeRangeText(props_.value),
                       .onPressed = [this] { open(); },
                       .icon = VexoIcon::calendar});
    updateGeometry();
}

DayTimeFlyout *DayTimeRangeControl::flyout() {
    return flyoutController_.controller().isOpen() ? flyout_.data() : nullptr;
}

void DayTimeRangeControl::open() {
    flyoutController_.open(
        picker_->button(),
        [this]() -> QWidget * {
            auto *content = new DayTimeFlyout(
                {.allowEmpty = props_.allowEmpty,
                 .allowEndOfDay = props_.allowEndOfDay,
                 .value = props_.value,
                 .onCancel = [this] { flyoutController_.dismiss(); },
                 .onApply =
                     [this](const ClientDayTimeRangeFilterValue &value) { flyoutController_.close(value); }});
            flyout_ = content;
            return new VexoFlyoutPanel({.title = QStringLiteral("Выберите время"),
                                        .content = content,
                                        .width = style_.flyoutWidth,
                                        .key = QStringLiteral("vexo-day-time-flyout-panel")});
        },
        [this](const ClientDayTimeRangeFilterValue &value) {
            std::optional<ClientDayTimeRangeFilterValue> reported;
            if (!value.isEmpty()) reported = value;
            invokeCallback(props_.onChanged, reported);
        });
}

QSize DayTimeRangeControl::sizeHint() const {
    return picker_->sizeHint();
}
QSize DayTimeRangeControl::minimumSizeHint() const {
    return picker_->minimumSizeHint();
}

void DayTimeRangeControl::resizeEvent(QResizeEvent *) {
    picker_->setGeometry(rect());
}

}  // namespace vexo
