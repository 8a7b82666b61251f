#pragma once

// A daily time window, such as calls between 09:00 and 18:00 on any day.
//   - DayTimeRangeControl shows the window on a picker button ("09:00–18:00"; "Не выбрано" unless
//     both times are set) and opens DayTimeFlyout below it.
//   - DayTimeFlyout: two time inputs ("09:00" and "18:00" for a missing side), "Применить", which
//     checks them, and on the left "Не выбрано" (allowEmpty: applies the empty window, reported as
//     none) or "Отмена". A check's message stays until the next "Применить".
//
//     auto *hours = new DayTimeRangeControl(
//         {.label = "Время", .allowEmpty = true, .allowEndOfDay = true, .value = window,
//          .onChanged = [this](const std::optional<ClientDayTimeRangeFilterValue> &next) { set(next); }});

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "vexo_client_contracts/filters/client_filter_value.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/filters/vexo_date_range_style.h"
#include "vexo_ui/foundation/vexo_picker_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class PickerButton;
class VexoTimeInput;

// "24:00" for the end of the day, else "HH:MM".
QString vexoTimeOfDayText(const ClientTimeOfDayValue &time);
// "09:00–18:00" when both times are set, else none.
std::optional<QString> vexoDayTimeRangeText(const std::optional<ClientDayTimeRangeFilterValue> &value);

class DayTimeFlyout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        bool allowEmpty = false;
        bool allowEndOfDay = false;
        std::optional<ClientDayTimeRangeFilterValue> value = {};
        std::function<void()> onCancel = {};
        std::function<void(const ClientDayTimeRangeFilterValue &)> onApply = {};
    };

    explicit DayTimeFlyout(Props props, QWidget *parent = nullptr);
    ~DayTimeFlyout() override;
    const Props &props() const { return props_; }

    VexoTextController &start() { return start_; }
    VexoTextController &end() { return end_; }
    // The message under the inputs, or none.
    std::optional<QString> error() const { return error_; }
    void apply();

protected:
    bool event(QEvent *event) override;

private:
    void setError(std::optional<QString> error);
    void applyTheme();

    Props props_;
    VexoDayTimeRangeStyle style_;
    VexoThemeCache theme_{this};
    VexoTextController start_;
    VexoTextController end_;
    std::optional<QString> error_;
    VexoTimeInput *startInput_ = nullptr;
    VexoTimeInput *endInput_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QWidget *errorGap_ = nullptr;
};

class DayTimeRangeControl : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label;
        bool allowEmpty = false;
        bool allowEndOfDay = false;
        std::optional<ClientDayTimeRangeFilterValue> value = {};
        // None when the applied window has neither time.
        std::function<void(const std::optional<ClientDayTimeRangeFilterValue> &)> onChanged = {};
    };

    explicit DayTimeRangeControl(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    PickerButton *picker() const { return picker_; }
    DayTimeFlyout *flyout();
    void open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Props props_;
    VexoDayTimeRangeStyle style_;
    PickerButton *picker_ = nullptr;
    QPointer<DayTimeFlyout> flyout_;
    VexoPickerFlyout<ClientDayTimeRangeFilterValue> flyoutController_;
};

}  // namespace vexo
