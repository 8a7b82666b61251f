#include "apps/vexo/calling_pane/application_calling_pane.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "apps/vexo/calling_session/application_calling_session.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/ui/client_operator_spy_calling_view.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/ui/client_operator_post_processing_view.h"
#include "platform/errors/errors.h"
#include "vexo_calling_widget/vexo_calling_widget.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

constexpr int placeholderIconSize = 28;
constexpr int placeholderGap = 8;

}  // namespace

bool showsListenInView(const ClientOperatorSpyState &state) {
    switch (state.phase()) {
        case ClientOperatorSpyPhase::connecting:
            return state.callId().has_value();
        case ClientOperatorSpyPhase::active:
        case ClientOperatorSpyPhase::ending:
            return true;
        case ClientOperatorSpyPhase::idle:
        case ClientOperatorSpyPhase::preview:
            break;
    }
    return false;
}

ApplicationCallingPane::ApplicationCallingPane(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    props_.sessionController->snapshots().listen(
        subscriptions_, [this](const ApplicationCallingSessionSnapshot &) { rebuild(); });
    if (props_.callWorkflow) {
        props_.callWorkflow->states().listen(subscriptions_, [this](const ClientOperatorCallAreaState &) {
            workflowChanges_.add(std::monostate());
        });
    }
    if (props_.spyController && props_.directory) {
        props_.spyController->states().listen(subscriptions_,
                                              [this](const ClientOperatorSpyState &) { rebuild(); });
    }
    rebuild();
}

ApplicationCallingPane::~ApplicationCallingPane() {
    subscriptions_.end();
    dropCallingView();
    dropListenInView();
}

QString ApplicationCallingPane::placeholderText() const {
    return text_ != nullptr ? text_->text() : QString();
}

void ApplicationCallingPane::rebuild() {
    const ApplicationCallingSessionSnapshot &snapshot = props_.sessionController->snapshot();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_.data().colorScheme().background);
    setPalette(palette);
    if (!snapshot.session) {
        dropCallingView();
        dropListenInView();
        showPlaceholder(snapshot);
        return;
    }
    dropPlaceholder();
    if (props_.spyController && props_.directory && showsListenInView(props_.spyController->state())) {
        dropCallingView();
        showListenInView();
        return;
    }
    dropListenInView();
    showCallingView(snapshot.session);
}

void ApplicationCallingPane::showPlaceholder(const ApplicationCallingSessionSnapshot &snapshot) {
    if (placeholder_ == nullptr) {
        placeholder_ = new QWidget(this);
        placeholder_->setObjectName(placeholderKey);
        ring_ = new VexoProgressRing({.size = placeholderIconSize, .stroke = 3}, placeholder_);
        icon_ = new VexoGlyph({.glyph = VexoIcon::call, .size = placeholderIconSize}, placeholder_);
        text_ = new QLabel(placeholder_);
        text_->setObjectName(placeholderTextKey);
        text_->setAlignment(Qt::AlignCenter);
        auto *column = new QVBoxLayout(placeholder_);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(ring_, 0, Qt::AlignHCenter);
        column->addWidget(icon_, 0, Qt::AlignHCenter);
        column->addSpacing(placeholderGap);
        column->addWidget(text_);
        column->addStretch(1);
        layout()->addWidget(placeholder_);
        placeholder_->show();
    }
    const VexoThemeData &theme = theme_.data();
    const QColor secondary = theme.colorScheme().textSecondary;
    ring_->setVisible(snapshot.starting);
    icon_->setVisible(!snapshot.starting);
    icon_->setProps({.glyph = VexoIcon::call, .size = placeholderIconSize, .color = secondary});
    text_->setText(snapshot.error ? QStringLiteral("Телефония не подключена")
                                  : QStringLiteral("Подключение телефонии"));
    text_->setFont(theme.toolkitTheme().typography().body.font());
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, secondary);
    text_->setPalette(palette);
}

void ApplicationCallingPane::showCallingView(const std::shared_ptr<ApplicationCallingSession> &session) {
    if (callingView_ != nullptr && shownSession_ == session) return;
    dropCallingView();
    shownSession_ = session;
    const std::weak_ptr<ApplicationCallingSession> weakSession = session;
    const std::weak_ptr<ApplicationCallingSessionController> weakController = props_.sessionController;
    VexoCallingWidget::Props console{
        .controller = &session->callingController(),
        .onIssue =
            [weakSession](const VexoCallingIssue &issue) {
                if (auto alive = weakSession.lock()) alive->reportIssue(issue);
            },
        .onSos = props_.onSos,
        .resolveOutgoingCallIntent = [weakController](QString text) -> async::Future<VexoOutgoingCallIntent> {
            auto controller = weakController.lock();
            if (!controller)
                return async::Future<VexoOutgoingCallIntent>::failed(
                    StateError(ApplicationCallingSessionController::closedMessage));
            return controller->buildOutgoingCallIntent(std::move(text));
        },
    };
    if (props_.callWorkflow) {
        console.workflow = workflowChanges_.stream();
        console.postProcessingViewBuilder = [this] { return postProcessingOverride(); };
    }
    callingView_ = new VexoCallingWidget(std::move(console), this);
    layout()->addWidget(callingView_);
    // Made after the pane may have been shown: a late child stays hidden until told.
    callingView_->show();
}

QWidget *ApplicationCallingPane::postProcessingOverride() const {
    const ClientOperatorCallAreaState &area = props_.callWorkflow->state();
    if (area.mode != ClientOperatorCallAreaMode::postProcessing) return nullptr;
    const std::weak_ptr<ClientOperatorCallWorkflow> workflow = props_.callWorkflow;
    return new ClientOperatorPostProcessingView(area, [workflow] {
        if (auto alive = workflow.lock()) alive->finishPostProcessing().ignore();
    });
}

void ApplicationCallingPane::showListenInView() {
    if (listenInView_ != nullptr) return;
    listenInView_ = new ClientOperatorSpyCallingView(props_.spyController, props_.directory, this);
    layout()->addWidget(listenInView_);
    // Made after the pane may have been shown: a late child stays hidden until told.
    listenInView_->show();
}

void ApplicationCallingPane::dropPlaceholder() {
    delete placeholder_;
    placeholder_ = nullptr;
    ring_ = nullptr;
    icon_ = nullptr;
    text_ = nullptr;
}

void ApplicationCallingPane::dropCallingView() {
    delete callingView_;
    callingView_ = nullptr;
    shownSession_.reset();
}

void ApplicationCallingPane::dropListenInView() {
    delete listenInView_;
    listenInView_ = nullptr;
}

bool ApplicationCallingPane::event(QEvent *event) {
    if (theme_.refreshOn(event)) rebuild();
    return QWidget::event(event);
}

}  // namespace vexo
