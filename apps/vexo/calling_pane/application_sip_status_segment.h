#pragma once

// The one-line signalling indicator beside the signed-in user's name: a small "SIP" badge and the
// name, in the colour of the calling session's state, with the WebSocket and registration lines as
// the tooltip. Before a session exists it says whether one is being started; once it exists it
// follows the footer of that session's calling controller, and moves to the controller of a new
// session object, keeping one subscription at a time.
//
//     auto *segment = new ApplicationSipStatusSegment(user.displayName, sessionController);

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/async/stream.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class ApplicationCallingSession;
class ApplicationCallingSessionController;
struct ApplicationCallingSessionSnapshot;

// The badge and the label (at most two lines, the rest elided) in one colour, with the tooltip.
class SipStatusContent : public QWidget {
    Q_OBJECT
public:
    static inline const QString badgeKey = QStringLiteral("application-sip-status-badge");
    static inline const QString labelKey = QStringLiteral("application-sip-status-label");

    struct Props {
        QString label;
        QColor statusColor;
        QString statusText;
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit SipStatusContent(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    // What the label shows now, after the cut to two lines.
    QString shownLabel() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void relayoutLabel();

    Props props_;
    QLabel *badge_;
    QLabel *label_;
    VexoThemeCache theme_{this};
};

// The colour of a footer kind in a theme.
QColor sipStatusColor(VexoCallingStatusKind kind, const VexoColorScheme &colors);
// "WSS: connected; SIP: registered", from the footer's two lines.
QString sipStatusText(const VexoCallingFooterSnapshot &footer);

// The segment while a session exists: the newest footer of its calling controller.
class CallingFooterStatus : public QWidget {
    Q_OBJECT
public:
    CallingFooterStatus(QString label, std::shared_ptr<ApplicationCallingSession> session,
                        QWidget *parent = nullptr);
    ~CallingFooterStatus() override;

    // Follows that session's controller from its current view state on; the same session changes
    // nothing.
    void setSession(std::shared_ptr<ApplicationCallingSession> session);
    void setLabel(QString label);
    const std::shared_ptr<ApplicationCallingSession> &session() const { return session_; }
    bool isSubscribed() const { return subscription_.isActive(); }
    SipStatusContent *content() const { return content_; }

protected:
    bool event(QEvent *event) override;

private:
    void subscribe();
    void apply();

    QString label_;
    std::shared_ptr<ApplicationCallingSession> session_;
    VexoCallingViewState state_;
    async::StreamSubscription subscription_;
    SipStatusContent *content_;
    VexoThemeCache theme_{this};
};

class ApplicationSipStatusSegment : public QWidget {
    Q_OBJECT
public:
    static inline const QString segmentKey = QStringLiteral("application-sip-status-segment");

    ApplicationSipStatusSegment(QString label,
                                std::shared_ptr<ApplicationCallingSessionController> controller,
                                QWidget *parent = nullptr);
    ~ApplicationSipStatusSegment() override;

    // The content shown now, whichever view holds it.
    SipStatusContent *content() const;
    CallingFooterStatus *footerStatus() const { return footer_; }

protected:
    bool event(QEvent *event) override;

private:
    void rebuild(const ApplicationCallingSessionSnapshot &snapshot);

    QString label_;
    std::shared_ptr<ApplicationCallingSessionController> controller_;
    async::StreamSubscription subscription_;
    SipStatusContent *waiting_ = nullptr;
    CallingFooterStatus *footer_ = nullptr;
    bool starting_ = false;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
