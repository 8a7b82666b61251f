#pragma once

// DesktopToastService: the operating system's desktop notifications ("toasts") for one program.
//   - initialize() starts the service under the program's identity and gives whether it runs; the
//     handler then receives every response of the user to one of the program's toasts, on the
//     thread (and scheduler) the service was made on, never inside a call of the service.
//   - launchResponse() gives the response that launched the program, when a click on a toast did.
//   - show() raises a toast by its numeric id; showing an id again replaces that toast while it is on
//     screen. withdraw() takes a toast away; an id that is not shown is no error.
//   - release() ends the responses and forgets every toast; toasts on screen stay.
//   - A failure of the system's service fails the future with DesktopToastException.
// Use a service on the thread (and scheduler) it was made on.
//
//     const bool started = co_await service.initialize(identity, [](const DesktopToastResponse &r) { ... });
//     DesktopToast toast;
//     toast.id = 7;
//     toast.title = "Входящий вызов";
//     co_await service.show(toast);
//     co_await service.withdraw(7);

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/errors/errors.h"

namespace vexo::os {

// Who raises the toasts: the shown application name, the application user model id (the desktop
// entry on Linux) and the class id of the toast activator (used on Windows only).
struct DesktopToastIdentity {
    QString applicationName;
    QString applicationUserModelId;
    QString activatorId;
    friend bool operator==(const DesktopToastIdentity &, const DesktopToastIdentity &) = default;
};

struct DesktopToastButton {
    QString id;
    QString label;
    friend bool operator==(const DesktopToastButton &, const DesktopToastButton &) = default;
};

// The sound of a toast: the system's default (no source), or a source that may loop or be silent.
struct DesktopToastAudio {
    std::optional<QString> source;
    bool loop = false;
    bool silent = false;
    friend bool operator==(const DesktopToastAudio &, const DesktopToastAudio &) = default;
};

// Short toasts leave by themselves after the system's usual time; long ones stay until acted on.
enum class DesktopToastDuration { short_, long_ };

struct DesktopToast {
    quint32 id = 0;
    QString title;
    QString body;
    std::vector<DesktopToastButton> buttons;
    DesktopToastAudio audio;
    DesktopToastDuration duration = DesktopToastDuration::short_;
    // Opaque text given back with every response to this toast.
    QString payload;
    friend bool operator==(const DesktopToast &, const DesktopToast &) = default;
};

enum class DesktopToastResponseKind { activated, button, dismissed };

// "activated", "button", "dismissed".
QString wireName(DesktopToastResponseKind kind);

struct DesktopToastResponse {
    DesktopToastResponseKind kind = DesktopToastResponseKind::activated;
    // The button's id for a button; empty otherwise.
    QString actionId;
    QString payload;
    friend bool operator==(const DesktopToastResponse &, const DesktopToastResponse &) = default;
    // "button b1 {payload}"
    QString toString() const;
};

using DesktopToastResponseHandler = std::function<void(const DesktopToastResponse &)>;

// The system's notification service refused a call: its error name and message.
// "DesktopToastException(<name>): <message>".
class DesktopToastException : public Error {
public:
    DesktopToastException(QString name, QString message);
    const QString &name() const { return name_; }
    QString toString() const override;

private:
    QString name_;
};

class DesktopToastService {
public:
    virtual ~DesktopToastService() = default;

    virtual async::Future<bool> initialize(DesktopToastIdentity identity,
                                           DesktopToastResponseHandler onResponse) = 0;
    virtual async::Future<std::optional<DesktopToastResponse>> launchResponse() = 0;
    virtual async::Future<void> show(DesktopToast toast) = 0;
    virtual async::Future<void> withdraw(quint32 id) = 0;
    virtual async::Future<void> release() = 0;
};

}  // namespace vexo::os
