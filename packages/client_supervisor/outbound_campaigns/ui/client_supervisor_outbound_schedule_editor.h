#pragma once

// ClientSupervisorOutboundScheduleEditor: the "Расписание" tab of the outbound campaign editor. It
// shows the schedule draft of the editor's state and changes it only through the controller:
//   - a ring while the schedule loads, "Загрузить расписание" while there is no draft;
//   - the validity period (a date range picker, dimmed and inert while editing is off) with its
//     clear button;
//   - ScheduleChart: an hour scale over eight lanes, Monday first, holidays last, with one
//     ScheduleSegmentButton per interval and day; pressing one edits its interval;
//   - "Добавить интервал", which proposes Monday to Friday, 09:00–18:00;
//   - ScheduleIntervalsTable: one row per interval with its times, its days and a delete button.
// Editing an interval opens ScheduleIntervalDialog, which checks the times and days itself, then
// asks the controller about the whole schedule, and gives the interval to upsertInterval only once
// both are content.
//
//     auto *schedule = new ClientSupervisorOutboundScheduleEditor(controller, controller.state(), true);
//     controller.states().listen(lifetime, [=](const auto &state) { schedule->setState(state, !state.saving);
//     });
//
// UI thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_editor.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_dialog_frame.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_style.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QGraphicsOpacityEffect;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vexo {

class ClientSupervisorTextBlock;
class VexoAnimation;
class VexoCheckBox;
class VexoDateRangePickerField;
class VexoIconButton;
class VexoTimeInput;

// The lane area's background: the fill, a 1 px line at each hour 0..24 the full height, and one
// along the bottom edge.
struct ScheduleGridPainter {
    QColor lineColor;
    QColor fillColor;
    void paint(QPainter &painter, const QRect &area) const;
};

// One interval on one lane: a rounded box in its colour, lighter under the pointer, outlined while
// it has the keyboard focus. A press, Enter or Space presses it while enabled.
class ScheduleSegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        QString intervalId;
        QString label;  // "Понедельник, 09:00–18:00"
        QColor VexoColorScheme::*color = &VexoColorScheme::accent;
        bool enabled = true;
        std::function<void()> onPressed = {};
    };

    explicit ScheduleSegmentButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    bool isHovered() const { return hovered_; }
    QColor fill() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Props props_;
    ClientSupervisorOutboundScheduleStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

// The hour scale over the eight lanes; at least 900 wide, its owner scrolls it when narrower.
class ScheduleChart : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientSupervisorOutboundScheduleLane> lanes = {};
        bool enabled = true;
        std::function<void(const QString &intervalId)> onSegmentTap = {};
    };

    explicit ScheduleChart(Props props, QWidget *parent = nullptr);
    void setProps(Props props);
    const Props &props() const { return props_; }

    // The lane areas, Monday first.
    const QList<QWidget *> &laneAreas() const { return laneAreas_; }
    QList<ScheduleSegmentButton *> segments() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class LaneArea;
    void rebuildSegments();
    void place();

    Props props_;
    ClientSupervisorOutboundScheduleStyle style_;
    VexoThemeCache theme_{this};
    QList<QWidget *> laneAreas_;
};

// One interval of the table: the row is a button that edits it; the delete button at its end is
// seen only while the row is hovered or focused or the button itself has the focus.
class ScheduleIntervalRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorOutboundScheduleIntervalDraft interval;
        bool enabled = true;
        std::function<void()> onEdit = {};
        std::function<void()> onDelete = {};
    };

    explicit ScheduleIntervalRow(Props props, QWidget *parent = nullptr);
    ~ScheduleIntervalRow() override;
    const Props &props() const { return props_; }
    VexoIconButton *deleteButton() const { return delete_; }
    // The delete button's opacity now, 0 .. 1.
    double deleteOpacity() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void handleFocus();
    void fadeTo(bool shown);

    Props props_;
    ClientSupervisorOutboundScheduleStyle style_;
    VexoThemeCache theme_{this};
    VexoIconButton *delete_ = nullptr;
    QGraphicsOpacityEffect *deleteEffect_ = nullptr;
    std::unique_ptr<VexoAnimation> fade_;
    bool hovered_ = false;
    bool deleteShown_ = false;
    double fadeFrom_ = 0;
    double fadeTo_ = 0;
};

class ScheduleIntervalsTable : public QWidget {
    Q_OBJECT
public:
    static inline const QString listKey = QStringLiteral("client-supervisor-outbound-schedule-interval-list");
    static inline const QString emptyKey =
        QStringLiteral("client-supervisor-outbound-schedule-intervals-empty");
    static inline const QString rowKeyPrefix =
        QStringLiteral("client-supervisor-outbound-schedule-interval-");

    struct Props {
        QList<ClientSupervisorOutboundScheduleIntervalDraft> intervals = {};
        bool enabled = true;
        std::function<void(const ClientSupervisorOutboundScheduleIntervalDraft &)> onEdit = {};
        std::function<void(const QString &intervalId)> onDelete = {};
    };

    explicit ScheduleIntervalsTable(Props props, QWidget *parent = nullptr);
    void setProps(Props props);
    QList<ScheduleIntervalRow *> rows() const;

private:
    void rebuild();

    Props props_;
    ClientSupervisorOutboundScheduleStyle style_;
    QStackedLayout *stack_ = nullptr;
    ClientSupervisorTextBlock *empty_ = nullptr;
    QScrollArea *horizontal_ = nullptr;
    QWidget *rowsHolder_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
};

// The dialog of one interval: "Старт" and "Стоп", "Все" and the eight days, an error line, and
// "Отмена" / "Сохранить". `validate` judges the candidate against the whole schedule; the dialog
// closes with an interval only when it has nothing to say.
class ScheduleIntervalDialog : public ClientSupervisorOutboundDialogFrame {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("client-supervisor-outbound-interval-dialog");
    static inline const QString startKey = QStringLiteral("client-supervisor-outbound-interval-start");
    static inline const QString endKey = QStringLiteral("client-supervisor-outbound-interval-end");
    static inline const QString allDaysKey = QStringLiteral("client-supervisor-outbound-interval-all-days");
    static inline const QString dayKeyPrefix = QStringLiteral("client-supervisor-outbound-interval-day-");
    static inline const QString errorKey = QStringLiteral("client-supervisor-outbound-interval-error");
    static inline const QString saveKey = QStringLiteral("client-supervisor-outbound-interval-save");
    static inline const QString cancelKey = QStringLiteral("client-supervisor-outbound-interval-cancel");

    using Validate =
        std::function<std::optional<QString>(const ClientSupervisorOutboundScheduleIntervalDraft &)>;
    using Saved = std::function<void(const ClientSupervisorOutboundScheduleIntervalDraft &)>;

    // Shows itself over `parent`'s window.
    ScheduleIntervalDialog(QWidget *parent, ClientSupervisorOutboundScheduleIntervalDraft initial,
                           Validate validate, Saved onSaved);
    ~ScheduleIntervalDialog() override;

    // What "Сохранить" does.
    void submit();
    const std::optional<QString> &error() const { return error_; }
    const QSet<ClientSupervisorOutboundScheduleDay> &days() const { return days_; }

    // "monday" .. "holiday".
    static QString dayName(ClientSupervisorOutboundScheduleDay day);

protected:
    void escape() override;

private:
    void toggleAll();
    void toggle(ClientSupervisorOutboundScheduleDay day);
    void showDays();
    void showError(std::optional<QString> error);

    ClientSupervisorOutboundIntervalDialogStyle style_;
    ClientSupervisorOutboundScheduleIntervalDraft initial_;
    Validate validate_;
    Saved onSaved_;
    VexoTextController start_;
    VexoTextController end_;
    QSet<ClientSupervisorOutboundScheduleDay> days_;
    std::optional<QString> error_;
    VexoCheckBox *all_ = nullptr;
    QList<VexoCheckBox *> dayBoxes_;
    ClientSupervisorTextBlock *errorText_ = nullptr;
};

class ClientSupervisorOutboundScheduleEditor : public QWidget {
    Q_OBJECT
public:
    static inline const QString dateRangeKey =
        QStringLiteral("client-supervisor-outbound-schedule-date-range");
    static inline const QString clearDatesKey =
        QStringLiteral("client-supervisor-outbound-schedule-clear-dates");
    static inline const QString addIntervalKey =
        QStringLiteral("client-supervisor-outbound-schedule-add-interval");
    static inline const QString chartKey = QStringLiteral("client-supervisor-outbound-schedule-chart");
    static inline const QString loadKey = QStringLiteral("client-supervisor-outbound-schedule-load");
    static inline const QString ringKey = QStringLiteral("client-supervisor-outbound-schedule-ring");

    // The controller must outlive the editor.
    ClientSupervisorOutboundScheduleEditor(ClientSupervisorOutboundCampaignEditorController &controller,
                                           const ClientSupervisorOutboundCampaignEditorState &state,
                                           bool enabled, QWidget *parent = nullptr);
    ~ClientSupervisorOutboundScheduleEditor() override;

    void setState(const ClientSupervisorOutboundCampaignEditorState &state, bool enabled);

    ScheduleChart *chart() const { return chart_; }
    ScheduleIntervalsTable *table() const { return table_; }
    VexoDateRangePickerField *picker() const { return picker_; }
    // The interval dialog while it is open.
    ScheduleIntervalDialog *dialog() const { return dialog_; }
    void openIntervalDialog(const ClientSupervisorOutboundScheduleIntervalDraft &interval);

private:
    enum class Shown { none, ring, content, load };
    void buildContent();
    void show(Shown shown);

    ClientSupervisorOutboundCampaignEditorController &controller_;
    ClientSupervisorOutboundScheduleStyle style_;
    ClientSupervisorOutboundCampaignEditorState state_;
    bool enabled_ = true;
    Shown shown_ = Shown::none;
    QStackedLayout *stack_ = nullptr;
    QWidget *ring_ = nullptr;
    QWidget *load_ = nullptr;
    QWidget *content_ = nullptr;
    VexoDateRangePickerField *picker_ = nullptr;
    QGraphicsOpacityEffect *pickerEffect_ = nullptr;
    VexoIconButton *clear_ = nullptr;
    VexoIconButton *add_ = nullptr;
    ScheduleChart *chart_ = nullptr;
    ScheduleIntervalsTable *table_ = nullptr;
    QPointer<ScheduleIntervalDialog> dialog_;
};

}  // namespace vexo
