#include "apps/vexo/presentation/testing/presentation_fakes.h"

#include <QVBoxLayout>

#include "platform/errors/errors.h"

namespace vexo::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

void note(PresentationJournal *journal, const QString &entry) {
    if (journal) journal->append(entry);
}

}  // namespace

async::Future<void> FakeCallRecordingController::open(VexoCallRecordingReference) {
    return async::Future<void>::completed();
}

async::Future<void> FakeCallRecordingController::close() {
    ++closes;
    note(journal_, u"recording.close"_s);
    return async::Future<void>::completed();
}

async::Future<void> FakeCallRecordingController::downloadLoadedRecording() {
    return async::Future<void>::completed();
}

async::Future<void> FakeCallRecordingController::downloadRecording(VexoCallRecordingReference reference) {
    downloads.push_back(reference);
    if (downloadFailure) return async::Future<void>::failed(StateError(*downloadFailure));
    return async::Future<void>::completed();
}

void FakeCallRecordingController::setAccessTokenProvider(
    std::shared_ptr<CallRecordingAccessTokenProvider> provider) {
    providers.push_back(std::move(provider));
}

void FakeCallRecordingController::dispose() {
    disposed = true;
    note(journal_, u"recording.dispose"_s);
}

void FakeOperatorHotkeyRepository::dispose() {
    disposed = true;
    note(journal_, u"hotkeyRepository.dispose"_s);
}

async::Future<bool> FakeOperatorHotkeyController::start(bool enabled, int revision,
                                                        std::chrono::microseconds cooldown,
                                                        OperatorHotkeyPlatform platform,
                                                        OperatorHotkeyPlatformProfile) {
    starts.push_back({enabled, revision, cooldown, platform});
    note(journal_, u"hotkeys.start"_s);
    held_.emplace_back();
    return held_.back().future();
}

async::Future<void> FakeOperatorHotkeyController::stop() {
    ++stops;
    note(journal_, u"hotkeys.stop"_s);
    return async::Future<void>::completed();
}

async::Future<void> FakeOperatorHotkeyController::close() {
    closed = true;
    note(journal_, u"hotkeys.close"_s);
    if (closeFailure) return async::Future<void>::failed(StateError(*closeFailure));
    return async::Future<void>::completed();
}

void FakeOperatorHotkeyController::releaseStart(bool started) {
    VEXO_ASSERT(!held_.empty(), return );
    auto completer = std::move(held_.front());
    held_.pop_front();
    completer.complete(started);
}

void FakeNextClientAppDriver::grant(ApplicationAccessPolicy policy) {
    accessPolicy = policy;
    grantedAccessPolicy = policy;
    updateAccessPolicy = ApplicationUpdateAccessPolicy{.accessPolicy = policy};
}

void FakeNextClientAppDriver::revoke() {
    accessPolicy.reset();
    grantedAccessPolicy.reset();
    updateAccessPolicy.reset();
}

FakeAuthenticatedClientHost::FakeAuthenticatedClientHost(AuthenticatedClientHostInputs hostInputs)
    : inputs(std::move(hostInputs)), route(inputs.route), label_(new QLabel(this)) {
    setObjectName(u"fake-authenticated-host"_s);
    label_->setObjectName(u"fake-authenticated-host-label"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    setRoute(route);
}

void FakeAuthenticatedClientHost::setRoute(const ClientApplicationRoute &next) {
    route = next;
    label_->setText(inputs.session.principal.login + u" "_s + route.toUri());
}

AuthenticatedClientHostFactory FakeAuthenticatedClientHostFactory::factory() {
    return [this](AuthenticatedClientHostInputs inputs) -> AuthenticatedClientHost * {
        if (failure) throw StateError(*failure);
        auto *host = new FakeAuthenticatedClientHost(std::move(inputs));
        hosts.emplace_back(host);
        return host;
    };
}

ClientSettingsDialogOpener FakeClientSettingsDialogOpener::opener() {
    return [this](ClientSettingsDialogRequest request) {
        requests.push_back(std::move(request));
        open_.emplace_back();
        return open_.back().future();
    };
}

void FakeClientSettingsDialogOpener::close(std::optional<QString> error) {
    VEXO_ASSERT(!open_.empty(), return );
    auto completer = std::move(open_.front());
    open_.pop_front();
    if (error)
        completer.completeError(StateError(*error));
    else
        completer.complete();
}

}  // namespace vexo::testing
