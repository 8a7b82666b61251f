#pragma once

// A period of whole days, picked in a scrolling month calendar.
//   - VexoDateRangePickerField shows the period on a picker button ("05.03.2025",
//     "05.03.2025 — 07.03.2025", a missing bound reading "Не выбрано") and opens DateRangeFlyout below
//     it; only "Применить" reports, with the period clicked.
//   - DateRangeFlyout: the calendar, a summary line and "Отмена" / "Применить". The first click picks
//     a one-day period, the second completes it in either direction, a third starts over.
//   - CompactDateRangeCalendar: week rows of 36 px over two centuries (January of now's year − 100 to
//     the month of lastDate, or December of now's year + 100), six of them in view; only the rows in
//     view exist as widgets. The header names the month of the third visible row's Thursday.
//
// All of it works on QDate, days without a time zone; the value's local midnights are converted at
// the edges only, and "now" is the current scheduler's, read in local time.
//
//     auto *period = new VexoDateRangePickerField(
//         {.label = "Период", .value = value, .lastDate = today,
//          .onChanged = [this](const ClientDateRangeFilterValue &next) { setPeriod(next); }});

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "vexo_client_contracts/filters/client_filter_value.h"
#include "vexo_ui/filters/vexo_date_range_style.h"
#include "vexo_ui/foundation/vexo_picker_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class PickerButton;
class VexoAnimation;
class VexoButton;
class VexoIconButton;

// "05.03.2025".
QString vexoDateText(const QDate &date);
// "март 2025 г.": the month's own name, not QLocale's, whose forms differ between versions.
QString vexoMonthTitle(const QDate &date);
// The text of a period on its button: none when there is no bound, the date alone for one day,
// else both bounds joined by " — ".
std::optional<QString> vexoDateRangeText(const std::optional<ClientDateRangeFilterValue> &value);

class CompactDateRangeCalendar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<QDate> start = {};
        std::optional<QDate> end = {};
        std::optional<QDate> lastDate = {};
        std::function<void(const QDate &)> onSelect = {};
        std::optional<QDate> today = {};  // none: the current scheduler's now, in local time
    };

    explicit CompactDateRangeCalendar(Props props, QWidget *parent = nullptr);
    ~CompactDateRangeCalendar() override;
    const Props &props() const { return props_; }
    // New bounds repaint the rows; the grid and the month in view stay as they were at opening.
    void setProps(Props props);

    QDate firstRowDate() const { return firstRowDate_; }
    int rowCount() const { return rowCount_; }
    QDate month() const { return month_; }
    QString title() const;
    bool nextEnabled() const;

    double offset() const { return offset_; }
    double maxOffset() const;
    // Clamped to the grid; the rows in view are rebuilt before it returns.
    void jumpTo(double offset);
    // Over 167 ms, ease-in-out, on the scheduler.
    void animateTo(double offset);
    // The offset that shows `month` in the first rows (clamped).
    double offsetOfMonth(const QDate &month) const;
    void previousMonth();
    void nextMonth();

    // How many row widgets were made since opening: the laziness the grid is built on.
    int rowsBuilt() const { return rowsBuilt_; }
    QWidget *grid() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    class Grid;
    class Row;
    class Cell;
    friend class Grid;
    friend class Cell;

    void handleScroll();
    void layoutRows();
    void refreshHeader();
    void applyTheme();
    bool selectable(const QDate &day) const;

    Props props_;
    VexoDateRangeStyle style_;
    VexoThemeCache theme_{this};
    QDate now_;
    QDate firstRowDate_;
    int rowCount_ = 0;
    QDate month_;
    double offset_ = 0;
    int rowsBuilt_ = 0;
    std::unique_ptr<VexoAnimation> animation_;
    double animationFrom_ = 0;
    double animationTo_ = 0;
    QLabel *title_ = nullptr;
    VexoIconButton *previous_ = nullptr;
    VexoIconButton *next_ = nullptr;
    QList<QLabel *> weekdays_;
    Grid *grid_ = nullptr;
    std::map<int, Row *> rows_;
};

class DateRangeFlyout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<ClientDateRangeFilterValue> value = {};
        std::optional<QDate> lastDate = {};
        std::function<void()> onCancel = {};
        std::function<void(const ClientDateRangeFilterValue &)> onApply = {};
        std::optional<QDate> today = {};  // none: the current scheduler's now, in local time
    };

    explicit DateRangeFlyout(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }

    CompactDateRangeCalendar *calendar() const { return calendar_; }
    QString summary() const;
    VexoButton *applyButton() const { return apply_; }
    std::optional<QDate> start() const { return start_; }
    std::optional<QDate> end() const { return end_; }

protected:
    bool event(QEvent *event) override;

private:
    void selectDate(const QDate &day);
    void refresh();
    void applyTheme();

    Props props_;
    VexoDateRangeStyle style_;
    VexoThemeCache theme_{this};
    std::optional<QDate> start_;
    std::optional<QDate> end_;
    bool awaitingEnd_ = false;
    CompactDateRangeCalendar *calendar_ = nullptr;
    QLabel *summary_ = nullptr;
    VexoButton *apply_ = nullptr;
};

class VexoDateRangePickerField : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label;
        std::optional<ClientDateRangeFilterValue> value = {};
        std::optional<DateTime> lastDate = {};
        std::function<void(const ClientDateRangeFilterValue &)> onChanged = {};
    };

    explicit VexoDateRangePickerField(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    PickerButton *picker() const { return picker_; }
    // The open flyout, or none.
    DateRangeFlyout *flyout();
    void open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Props props_;
    VexoDateRangeStyle style_;
    PickerButton *picker_ = nullptr;
    QPointer<DateRangeFlyout> flyout_;
    VexoPickerFlyout<ClientDateRangeFilterValue> flyoutController_;
};

}  // namespace vexo
