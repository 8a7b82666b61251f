#pragma once

// A desktop toast service for tests on virtual time. It records every call as one line, keeps the
// toasts shown and not withdrawn, answers initialize() with a chosen result (or holds it open until
// told), fails the next call of an operation on demand, and delivers responses when told, in a
// microtask of their own as the real services do.
//
//     FakeDesktopToastService toasts;
//     toasts.failNext("show", DesktopToastException("org.freedesktop.DBus.Error.Failed", "no"));
//     toasts.calls();          // {"initialize Kordel Call Center|com.example.app|{guid}", "show 7 Title",
//     ...} toasts.respond({DesktopToastResponseKind::button, "b1", "{...}"});

#include <QStringList>
#include <exception>
#include <map>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/os/desktop_toast_service.h"

namespace vexo::os {

class FakeDesktopToastService : public DesktopToastService {
public:
    FakeDesktopToastService();

    // "initialize <name>|<user model id>|<activator id>", "launchResponse", "show <id> <title>",
    // "withdraw <id>", "release".
    const QStringList &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // What initialize() gives (true unless told).
    void setInitializeResult(bool started) { initializeResult_ = started; }
    // The next initialize() stays pending until releaseInitialize().
    void holdInitialize() { holdInitialize_ = true; }
    bool isInitializeHeld() const { return heldInitialize_.has_value(); }
    void releaseInitialize();

    // The next call of `operation` (the first word of its line) fails with `error` and changes nothing.
    template <class E>
    void failNext(const QString &operation, E error) {
        failures_[operation] = std::make_exception_ptr(std::move(error));
    }

    void setLaunchResponse(std::optional<DesktopToastResponse> response) {
        launchResponse_ = std::move(response);
    }

    bool isInitialized() const { return handler_ != nullptr; }
    const std::optional<DesktopToastIdentity> &identity() const { return identity_; }
    // The toasts on screen by id: shown and neither withdrawn nor released.
    const std::map<quint32, DesktopToast> &shown() const { return shown_; }

    // Hands `response` to the handler of initialize() in a microtask; nothing when not initialised
    // (then or by the time it runs).
    void respond(DesktopToastResponse response);

    async::Future<bool> initialize(DesktopToastIdentity identity,
                                   DesktopToastResponseHandler onResponse) override;
    async::Future<std::optional<DesktopToastResponse>> launchResponse() override;
    async::Future<void> show(DesktopToast toast) override;
    async::Future<void> withdraw(quint32 id) override;
    async::Future<void> release() override;

private:
    std::exception_ptr takeFailure(const QString &operation);

    QStringList calls_;
    bool initializeResult_ = true;
    bool holdInitialize_ = false;
    std::optional<async::Completer<bool>> heldInitialize_;
    std::map<QString, std::exception_ptr> failures_;
    std::optional<DesktopToastResponse> launchResponse_;
    std::optional<DesktopToastIdentity> identity_;
    DesktopToastResponseHandler handler_;
    // Bumped by release() and every initialize(), so that a response told earlier does not reach a later
    // handler.
    quint64 generation_ = 0;
    std::map<quint32, DesktopToast> shown_;
    async::Alive alive_;
};

}  // namespace vexo::os
