#pragma once

// The calling pane of the workspace: the operator's call console while a calling session exists,
// else a placeholder that says whether telephony is being connected or failed to. A new session
// object gets a console of its own. While the call workflow post-processes, the console's body is
// the post-processing view. Given the listen-in controller and the directory, the pane shows the
// listen-in view instead of the console while the listen-in call exists.
//
//     auto *pane = new ApplicationCallingPane({.sessionController = calling,
//                                              .callWorkflow = workflow,
//                                              .onSos = [this] { sendSos(); }});

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/async/stream.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class ApplicationCallingSession;
class ApplicationCallingSessionController;
class ClientOperatorCallWorkflow;
class ClientOperatorSpyController;
class ClientOperatorSpyState;
class DirectoryRepository;
class VexoCallingWidget;
class VexoGlyph;
class VexoProgressRing;
struct ApplicationCallingSessionSnapshot;

// Whether the listen-in view stands in for the console: once the listen-in call is known, until it
// has ended.
bool showsListenInView(const ClientOperatorSpyState &state);

class ApplicationCallingPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString placeholderKey = QStringLiteral("application-calling-placeholder");
    static inline const QString placeholderTextKey = QStringLiteral("application-calling-placeholder-text");

    struct Props {
        std::shared_ptr<ApplicationCallingSessionController> sessionController = {};  // required
        std::shared_ptr<ClientOperatorCallWorkflow> callWorkflow = {};
        std::shared_ptr<ClientOperatorSpyController> spyController = {};
        std::shared_ptr<DirectoryRepository> directory = {};
        std::function<void()> onSos = {};
    };

    explicit ApplicationCallingPane(Props props, QWidget *parent = nullptr);
    ~ApplicationCallingPane() override;

    // What the pane shows now; null for the parts it does not show.
    QWidget *placeholder() const { return placeholder_; }
    VexoCallingWidget *callingView() const { return callingView_; }
    QWidget *listenInView() const { return listenInView_; }
    VexoProgressRing *placeholderRing() const { return ring_; }
    QString placeholderText() const;

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();
    void showPlaceholder(const ApplicationCallingSessionSnapshot &snapshot);
    void showCallingView(const std::shared_ptr<ApplicationCallingSession> &session);
    void showListenInView();
    void dropPlaceholder();
    void dropCallingView();
    void dropListenInView();
    QWidget *postProcessingOverride() const;

    Props props_;
    async::Lifetime subscriptions_;
    async::StreamController<std::monostate> workflowChanges_{async::Delivery::synchronous};
    QWidget *placeholder_ = nullptr;
    VexoProgressRing *ring_ = nullptr;
    VexoGlyph *icon_ = nullptr;
    QLabel *text_ = nullptr;
    VexoCallingWidget *callingView_ = nullptr;
    std::shared_ptr<ApplicationCallingSession> shownSession_;
    QWidget *listenInView_ = nullptr;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
