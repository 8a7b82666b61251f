#pragma once

// MicrophoneTestCallingSource: what the microphone test follows of the application's calling
// session, so that a check never competes with a call for the microphone:
//   - the session's current calling controller (an identity, or none while no session runs) and its
//     starting flag, true while a session is being started or reconfigured; snapshots() tells of
//     every change of either;
//   - per calling controller, whether it has live calls now, and liveCallChanges() with one value per
//     view state that controller publishes (also when the answer stays the same).
// Both streams may deliver synchronously or not; a listener may call back into the source. Use it on
// the UI thread. The calling session's controller adapts itself to this interface.
//
//     auto session = source.snapshots().listen([&](const MicrophoneTestCallingSource::Snapshot &s) { ... });
//     if (auto controller = source.snapshot().controller) busy = source.hasLiveCalls(*controller);

#include <cstdint>
#include <optional>

#include "platform/async/stream.h"

namespace vexo {

class MicrophoneTestCallingSource {
public:
    // Names one calling controller for as long as the source lives; a new controller gets a new id.
    using ControllerId = std::uint64_t;

    struct Snapshot {
        std::optional<ControllerId> controller;
        bool starting = false;
        friend bool operator==(const Snapshot &, const Snapshot &) = default;
    };

    virtual ~MicrophoneTestCallingSource() = default;

    virtual Snapshot snapshot() const = 0;
    virtual async::Stream<Snapshot> snapshots() const = 0;

    // False, and a stream with no events, for a controller the source no longer knows.
    virtual bool hasLiveCalls(ControllerId controller) const = 0;
    virtual async::Stream<bool> liveCallChanges(ControllerId controller) const = 0;
};

}  // namespace vexo
