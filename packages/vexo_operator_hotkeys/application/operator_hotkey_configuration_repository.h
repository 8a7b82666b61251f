#pragma once

// OperatorHotkeyConfigurationRepository: the hotkey file, loaded once at start-up (and again when
// asked), kept as an OperatorHotkeyConfigurationState.
//   - load() never fails: it reads the file; a text is read as the configuration; a missing file is
//     created with the default text and read again. Every outcome, loaded or invalid (read, create
//     or validation failure), is the new state with the next revision. The file is written only to
//     create it, never over a text that failed to read as a configuration.
//   - states() is synchronous: a new listener gets the current state first (in a microtask), then
//     every state that replaces it, inside the load that made it.
//   - dispose() closes the stream; a load afterwards, or one that was waiting (also when the
//     repository is destroyed), creates, changes and announces nothing and completes with the
//     state it found.
//
//     OperatorHotkeyConfigurationRepository repository(std::move(storage));
//     const auto state = co_await repository.load();
//     if (state.failure) sink.add(state.failure->toNotificationDraft());
//
// Use on the scheduler's thread only.

#include <memory>

#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_state.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_raw_configuration_storage.h"

namespace vexo {

class OperatorHotkeyConfigurationRepository {
public:
    explicit OperatorHotkeyConfigurationRepository(
        std::shared_ptr<OperatorHotkeyRawConfigurationStorage> storage);
    ~OperatorHotkeyConfigurationRepository();

    const OperatorHotkeyConfigurationState &state() const { return state_; }
    async::Stream<OperatorHotkeyConfigurationState> states() const { return states_.stream(); }

    async::Future<OperatorHotkeyConfigurationState> load();
    void dispose();

private:
    struct Outcome;
    static async::Future<Outcome> readFile(std::shared_ptr<OperatorHotkeyRawConfigurationStorage> storage,
                                           std::shared_ptr<const bool> disposed);

    std::shared_ptr<OperatorHotkeyRawConfigurationStorage> storage_;
    OperatorHotkeyConfigurationState state_;
    async::StreamController<OperatorHotkeyConfigurationState> states_;
    int revision_ = 0;
    // Shared with the loads in flight, which may outlive the repository.
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
    async::Alive alive_;
};

}  // namespace vexo
