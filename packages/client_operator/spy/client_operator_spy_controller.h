#pragma once

// Listening in on a colleague's live call. The controller keeps the chosen colleague, reloads their
// live calls 5 s after each load ends, places the listen-in call through the calling port, follows
// that call in the calling view states, switches the microphone mode by DTMF and hangs up.
//   - Every operation begins with a generation; an answer that arrives after the colleague was
//     left, the controller was reset or disposed, or the listen-in call was replaced is dropped.
//   - One load per generation is in flight at a time and shared by every refresh() meanwhile; at
//     most one refresh timer exists.
//   - While the colleague has no call, the listener is never left talking: a switch to whisper, or
//     a load, that finds no calls switches back to listening only, and hangs up if that fails.
//   - A failed start, switch or hang-up is kept in the state and passed to onFailure; a failed
//     load only shows in the state.
//   - states() is synchronous and replays the latest state; every replacement is published.
//   - dispose() (once) stops everything but does not hang up: call end() first.
// UI thread only.
//
//     ClientOperatorSpyController spy(port, dependencies.monitorCallsRepository, notify);
//     spy.openPreview(ClientOperatorSpyTarget("op_7", "Анна", "107"));
//     co_await spy.start();
//     co_await spy.toggleMicrophoneMode();   // the colleague hears the listener

#include <chrono>
#include <functional>
#include <memory>

#include "client_operator/spy/client_operator_spy_calling_port.h"
#include "client_operator/spy/client_operator_spy_state.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/monitoring/client_monitor_calls_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

class ClientOperatorSpyController {
public:
    static constexpr std::chrono::seconds refreshInterval{5};

    static inline const QString operation = QStringLiteral("operator.spy");
    static inline const QString startFailedCode = QStringLiteral("operator.spy.start_failed");
    static inline const QString startFailedMessage = QStringLiteral("Не удалось начать прослушивание.");
    static inline const QString modeFailedCode = QStringLiteral("operator.spy.mode_failed");
    static inline const QString modeFailedMessage =
        QStringLiteral("Не удалось изменить режим микрофона прослушивания.");
    static inline const QString confidentialityResetFailedCode =
        QStringLiteral("operator.spy.confidentiality_reset_failed");
    static inline const QString confidentialityResetFailedMessage =
        QStringLiteral("Не удалось вернуть безопасный режим прослушивания. Подключение будет завершено.");
    static inline const QString endFailedCode = QStringLiteral("operator.spy.end_failed");
    static inline const QString endFailedMessage = QStringLiteral("Не удалось завершить прослушивание.");

    ClientOperatorSpyController(std::shared_ptr<ClientOperatorSpyCallingPort> port,
                                std::shared_ptr<ClientMonitorCallsRepository> monitorCalls,
                                std::function<void(const VexoClientFailure &)> onFailure);
    ~ClientOperatorSpyController();
    ClientOperatorSpyController(const ClientOperatorSpyController &) = delete;
    ClientOperatorSpyController &operator=(const ClientOperatorSpyController &) = delete;

    const ClientOperatorSpyState &state() const;
    async::Stream<ClientOperatorSpyState> states() const;

    // The port's microphone level, for the mode button.
    double microphoneLevel() const;
    async::Stream<double> microphoneLevels() const;

    // Chooses the colleague and loads their calls; ignored while a listen-in call exists.
    void openPreview(ClientOperatorSpyTarget target);
    // Back to idle, only from the preview.
    void closePreview();
    // Completes when the current load is done (at once without a colleague or when idle).
    async::Future<void> refresh();
    // Only from the preview with calling ready.
    async::Future<void> start();
    async::Future<void> toggleMicrophoneMode();
    async::Future<void> end();
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
