#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_repository.h"

#include "platform/errors/errors.h"

namespace vexo {

using Kind = OperatorHotkeyConfigurationFailureKind;

struct OperatorHotkeyConfigurationRepository::Outcome {
    std::optional<OperatorHotkeyConfiguration> configuration = {};
    std::optional<OperatorHotkeyConfigurationFailure> failure = {};
    bool created = false;
};

OperatorHotkeyConfigurationRepository::OperatorHotkeyConfigurationRepository(
    std::shared_ptr<OperatorHotkeyRawConfigurationStorage> storage)
    : storage_(std::move(storage)),
      states_(async::StreamController<OperatorHotkeyConfigurationState>::replayLatest(
          async::Delivery::synchronous, state_)) {}

OperatorHotkeyConfigurationRepository::~OperatorHotkeyConfigurationRepository() {
    *disposed_ = true;
}

async::Future<OperatorHotkeyConfigurationState> OperatorHotkeyConfigurationRepository::load() {
    if (*disposed_) co_return state_;
    const auto alive = alive_.token();
    const OperatorHotkeyConfigurationState found = state_;
    Outcome outcome = co_await readFile(storage_, disposed_);
    if (!alive || *disposed_) co_return found;
    OperatorHotkeyConfigurationState next{.revision = ++revision_, .created = outcome.created};
    if (outcome.configuration) {
        next.status = OperatorHotkeyConfigurationStatus::loaded;
        next.configuration = std::move(outcome.configuration);
    } else {
        next.status = OperatorHotkeyConfigurationStatus::invalid;
        next.failure = std::move(outcome.failure);
    }
    state_ = next;
    states_.add(next);
    co_return next;
}

async::Future<OperatorHotkeyConfigurationRepository::Outcome> OperatorHotkeyConfigurationRepository::readFile(
    std::shared_ptr<OperatorHotkeyRawConfigurationStorage> storage, std::shared_ptr<const bool> disposed) {
    const auto failed = [&](Kind kind) {
        return Outcome{.failure = OperatorHotkeyConfigurationFailure(kind, storage->fileName(),
                                                                     std::current_exception())};
    };
    std::optional<QString> text;
    try {
        text = co_await storage->read();
    } catch (...) {
        co_return failed(Kind::read);
    }
    bool created = false;
    if (!text) {
        // A repository disposed while the file was read creates nothing.
        if (*disposed) co_return Outcome{};
        created = true;
        try {
            co_await storage->write(OperatorHotkeyConfiguration::defaults().toFileText());
            text = co_await storage->read();
            if (!text) throw StateError(QStringLiteral("Hotkey storage returned missing after creation."));
        } catch (...) {
            co_return failed(Kind::create);
        }
    }
    try {
        co_return Outcome{.configuration = OperatorHotkeyConfiguration::fromFileText(*text),
                          .created = created};
    } catch (...) {
        co_return failed(Kind::validation);
    }
}

void OperatorHotkeyConfigurationRepository::dispose() {
    if (*disposed_) return;
    *disposed_ = true;
    states_.close().ignore();
}

}  // namespace vexo
