#pragma once

// What loading the hotkey file came to: not loaded yet, loaded (with the configuration, and whether
// the file was just created with the defaults), or invalid (with the failure). A failure keeps its
// stage, the file's name, the error and its stack; toNotificationDraft() is the error notice that
// start-up raises for it, after which keyboard call control stays off until the file is mended and
// the application restarted. Immutable values, safe to read from any thread.
//
//     if (state.status == OperatorHotkeyConfigurationStatus::invalid)
//     sink.add(state.failure->toNotificationDraft());

#include <QString>
#include <exception>
#include <optional>

#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"

namespace vexo {

enum class OperatorHotkeyConfigurationStatus { notLoaded, loaded, invalid };
enum class OperatorHotkeyConfigurationFailureKind { read, create, validation };

// "read", "create", "validation".
QString wireName(OperatorHotkeyConfigurationFailureKind kind);

class OperatorHotkeyConfigurationFailure {
public:
    // The stack trace is the one the error carries, or the given one.
    OperatorHotkeyConfigurationFailure(OperatorHotkeyConfigurationFailureKind kind, QString file,
                                       std::exception_ptr cause, QString stackTrace = {});

    OperatorHotkeyConfigurationFailureKind kind() const { return kind_; }
    // The storage's file name.
    const QString &file() const { return file_; }
    const std::exception_ptr &cause() const { return cause_; }
    // The error's text form: "OperatorHotkeyConfigurationFormatException: …", "Bad state: …".
    const QString &causeText() const { return causeText_; }
    const QString &stackTrace() const { return stackTrace_; }

    // An error of the application's own (source other) under "operator.hotkeys.configuration",
    // with the stage, the file and the cause as details and the Russian text of the stage.
    VexoNotificationDraft toNotificationDraft() const;

    friend bool operator==(const OperatorHotkeyConfigurationFailure &a,
                           const OperatorHotkeyConfigurationFailure &b) {
        return a.kind_ == b.kind_ && a.file_ == b.file_ && a.causeText_ == b.causeText_ &&
               a.stackTrace_ == b.stackTrace_;
    }

private:
    OperatorHotkeyConfigurationFailureKind kind_;
    QString file_;
    std::exception_ptr cause_;
    QString causeText_;
    QString stackTrace_;
};

struct OperatorHotkeyConfigurationState {
    OperatorHotkeyConfigurationStatus status = OperatorHotkeyConfigurationStatus::notLoaded;
    // 0 before the first load; each load adds 1.
    int revision = 0;
    // Present when loaded.
    std::optional<OperatorHotkeyConfiguration> configuration = {};
    // Present when invalid.
    std::optional<OperatorHotkeyConfigurationFailure> failure = {};
    // The file was created with the defaults during this load.
    bool created = false;

    friend bool operator==(const OperatorHotkeyConfigurationState &,
                           const OperatorHotkeyConfigurationState &) = default;
};

}  // namespace vexo
