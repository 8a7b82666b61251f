#pragma once

// A core for tests, driven by the test: each command kind is completed at once (from the core's
// own thread), failed with a result code, refused at submit, or held until the test completes it
// (late, or never). The core keeps a small call model, so that its completions carry consistent
// evidence: offers and answers with an audio section and complete gathering (an answer takes the
// direction that answers the remote offer's), hold by the sender gate with sendrecv kept as the
// preferred and offered direction (a re-offer's hold target pending, the sender closed, until its
// answer is applied), one shared capture source with leases, mute
// as the track's enabled flag. Transitions, microphone tests and five-second recordings are the
// test's to script.
//
// One control per library image serves every core of that image; a test library exports it as
// vexo_webrtc_native_scripted_control_v1. Its test-facing functions are virtual, so a test that
// reaches the control through that export runs the library's own code.
//
//     ScriptedEngineControl &control = scriptedEngineControl();
//     control.respond(kSetMuted, ScriptedResponse::hold);
//     ... control.waitForHeld(1); control.completeHeld(0);

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "native/vexo_webrtc_native/engine_core.h"

namespace vexo_webrtc_native::testing {

enum class ScriptedResponse { complete, fail, hold };

struct HeldCommand {
    std::uint64_t core = 0;  // which core, numbered from 1 in creation order
    CommandToken token = 0;
    CallCommand command;
    CallEvidence evidence;  // what a completion reports
    std::shared_ptr<EngineCoreHost> host;
};

class ScriptedEngineControl {
public:
    virtual ~ScriptedEngineControl() = default;
    // How commands of a kind are answered from now on; complete by default.
    virtual void respond(std::uint32_t kind, ScriptedResponse response, std::uint32_t resultCode = 7);
    virtual void respondToAll(ScriptedResponse response, std::uint32_t resultCode = 7);
    // Changes what the core reports for commands of the kind (a core contradicting itself).
    virtual void editEvidence(std::uint32_t kind, std::function<void(CallEvidence &)> edit);
    // A non-zero status refuses the next submits of the kind at once.
    virtual void refuseSubmit(std::uint32_t kind, std::uint32_t status);
    virtual void reset();

    virtual std::size_t heldCount();
    virtual bool waitForHeld(std::size_t count, int timeoutMillis = 5000);
    // Takes the oldest held command (of any core) and answers it on this thread.
    virtual bool completeHeld(std::optional<std::uint32_t> resultCode = std::nullopt);
    virtual std::vector<HeldCommand> takeHeld();

    // Emits through every live core, on the calling thread.
    virtual void emitTransition(const Transition &transition);
    virtual std::size_t liveCores();
    virtual std::uint64_t createdCores();

    // Microphone: the recorded length that the next readings report.
    virtual void setRecordedMillis(std::uint32_t millis);
    virtual void setRecordingFormat(std::uint32_t rateHz, std::uint32_t channels);

    // ---- used by the cores ----
    struct Script {
        ScriptedResponse response = ScriptedResponse::complete;
        std::uint32_t resultCode = 7;
        std::uint32_t refuseStatus = 0;
        std::function<void(CallEvidence &)> edit;
    };
    Script scriptFor(std::uint32_t kind);
    void hold(HeldCommand command);
    std::uint64_t coreStarted(std::shared_ptr<EngineCoreHost> host);
    void coreStopped(std::uint64_t core);
    std::uint32_t recordedMillis();
    std::pair<std::uint32_t, std::uint32_t> recordingFormat();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Script scripts_[10];
    std::vector<HeldCommand> held_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<EngineCoreHost>>> cores_;
    std::uint64_t nextCore_ = 1;
    std::uint32_t recordedMillis_ = 0;
    std::uint32_t rateHz_ = 16000;
    std::uint32_t channels_ = 1;
};

ScriptedEngineControl &scriptedEngineControl();

}  // namespace vexo_webrtc_native::testing

extern "C" __attribute__((visibility("default"))) vexo_webrtc_native::testing::ScriptedEngineControl *
vexo_webrtc_native_scripted_control_v1();
