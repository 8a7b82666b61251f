#pragma once

// The cover over the operator's workspace while on break or blocked: the status badge (with a
// ring while a status change is under way), its title, the time spent in it, the status comment,
// and the ways back: "Вернуться к работе" and "Занят". A button without its action is disabled.
// Without a start time the count starts when the view is first shown, and again on a new mode or
// start time; the count repaints once a second on the current scheduler while the view is shown.
//
//     auto *cover = new ClientOperatorRestrictedStatusView(
//         {.mode = ClientOperatorCallAreaMode::onBreak, .comment = area.statusComment,
//          .onResume = [this] { status.selectManualStatus(OperatorWorkStatus::available); }});
//
// showOperatorBreakCommentDialog asks for the comment of a break: the trimmed text (possibly
// empty), or none when cancelled.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/ui/client_operator_restricted_status_style.h"
#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/time/date_time.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class VexoButton;
class VexoGlyph;
class VexoProgressRing;

// Hours, minutes and seconds of two digits each; the hours are not wrapped at 24 and a negative
// time reads as zero.
QString formatRestrictedElapsed(Duration elapsed);

class ClientOperatorRestrictedStatusView : public QWidget {
    Q_OBJECT
public:
    static inline const QString breakKey = QStringLiteral("client-operator-break-status-page");
    static inline const QString blockedKey = QStringLiteral("client-operator-blocked-status-page");
    static inline const QString frameKey = QStringLiteral("client-operator-restricted-status-frame");
    static inline const QString iconKey = QStringLiteral("client-operator-restricted-status-icon");
    static inline const QString pendingRingKey = QStringLiteral("client-operator-restricted-pending-ring");
    static inline const QString elapsedKey = QStringLiteral("client-operator-restricted-elapsed");
    static inline const QString actionsKey = QStringLiteral("client-operator-restricted-actions");
    static inline const QString resumeKey = QStringLiteral("client-operator-restricted-resume");
    static inline const QString busyKey = QStringLiteral("client-operator-restricted-busy");

    struct Props {
        ClientOperatorCallAreaMode mode = ClientOperatorCallAreaMode::onBreak;  // onBreak or blocked
        std::optional<DateTime> startedAt = {};
        std::optional<QString> comment = {};
        bool pending = false;
        std::optional<QColor> pendingColor = {};  // none: the theme's accent
        std::function<void()> onResume = {};
        std::function<void()> onBusy = {};
    };

    explicit ClientOperatorRestrictedStatusView(Props props, QWidget *parent = nullptr);
    ~ClientOperatorRestrictedStatusView() override;

    const Props &props() const { return props_; }
    void setProps(Props props);

    QColor statusColor() const;
    QString elapsedText() const;
    bool isTicking() const { return ticker_.isActive(); }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void apply();
    void restyle();
    void refreshElapsed();

    Props props_;
    ClientOperatorRestrictedStatusStyle style_;
    VexoThemeCache theme_{this};
    std::optional<DateTime> fallbackStartedAt_;
    async::Timer ticker_;
    QWidget *badge_;
    VexoGlyph *icon_;
    VexoProgressRing *ring_;
    QLabel *title_;
    QLabel *elapsed_;
    QLabel *comment_;
    VexoButton *resume_;
    VexoButton *busy_;
};

inline constexpr int operatorBreakCommentLimit = 150;

// The modal break comment question over `parent`'s window. It answers through the future, with no
// nested event loop; the dialog and its text die once it is answered.
async::Future<std::optional<QString>> showOperatorBreakCommentDialog(QWidget *parent);

}  // namespace vexo
