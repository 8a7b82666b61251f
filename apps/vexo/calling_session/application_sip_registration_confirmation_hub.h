#pragma once

// Every confirmed SIP registration of one calling session, for whoever must act after one (the
// operator's status reconciliation). Delivery is synchronous; a late listener first gets the latest
// confirmation: at once, inside listen(), or in a microtask through stream(). Once closed, the
// latest is forgotten, add() does nothing and a new listener gets done at once. UI thread only.
//
//     hub.add({.revision = event.revision});
//     auto subscription = hub.stream().listen([](const ApplicationSipRegistrationConfirmed &c) { ... });

#include <QtGlobal>
#include <functional>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace vexo {

struct ApplicationSipRegistrationConfirmed {
    // The calling event's revision at which the registration became registered.
    qint64 revision = 0;
    friend bool operator==(const ApplicationSipRegistrationConfirmed &,
                           const ApplicationSipRegistrationConfirmed &) = default;
};

class ApplicationSipRegistrationConfirmationHub {
public:
    async::Stream<ApplicationSipRegistrationConfirmed> stream() const { return controller_.stream(); }
    // As stream().listen(), with the latest confirmation handed over before this returns.
    async::StreamSubscription listen(std::function<void(const ApplicationSipRegistrationConfirmed &)> onData,
                                     async::Callback onDone = nullptr) const;
    void add(ApplicationSipRegistrationConfirmed confirmation);
    // Once; a later call completes at once.
    async::Future<void> close();
    bool isClosed() const { return closed_; }

private:
    async::StreamController<ApplicationSipRegistrationConfirmed> controller_ =
        async::StreamController<ApplicationSipRegistrationConfirmed>::replayLatest(
            async::Delivery::synchronous);
    async::StreamController<ApplicationSipRegistrationConfirmed> live_{async::Delivery::synchronous};
    std::optional<ApplicationSipRegistrationConfirmed> latest_;
    bool closed_ = false;
};

}  // namespace vexo
