#pragma once

// The settings of the whole program: loaded once at start-up, saved whenever something produces
// new settings, followed through settings(). Whatever is wrong with the stored text, load() gives
// usable settings (the defaults, with one failure reported) and always a usable manager-agent
// identifier, saved at once when it had to be made. Saves run one after another in the order they
// were asked for, so callers that overlap (sign-in, the theme, the settings dialog) never share a
// half-written file; each still gets its own outcome, and a failed save is reported and raised
// again with the previous settings left current. A save still queued when the repository is
// destroyed fails with the disposed StateError; one already writing ends without touching it. Use
// on the UI thread.
//
//     StoredClientSettingsRepository repository(storage, [sink](const ClientFailure &f) { … });
//     auto settings = co_await repository.load();
//     co_await repository.save(settings.copyWith({.appearance = ClientAppearanceSettings{dark}}));

#include <functional>
#include <memory>

#include "client_application/failures/client_failure.h"
#include "client_application/settings/client_settings.h"
#include "client_application/settings_storage/client_settings_storage.h"
#include "platform/async/lifetime.h"
#include "platform/async/serial_chain.h"
#include "platform/async/value_notifier.h"

namespace vexo {

class StoredClientSettingsRepository {
public:
    using FailureCallback = std::function<void(const ClientFailure &)>;

    // `createAgentId` makes a new manager-agent identifier (createClientManagerAgentId() when empty).
    StoredClientSettingsRepository(std::shared_ptr<ClientSettingsStorage> storage, FailureCallback onFailure,
                                   std::function<QString()> createAgentId = {},
                                   ClientSettings defaults = ClientSettings());
    StoredClientSettingsRepository(const StoredClientSettingsRepository &) = delete;
    StoredClientSettingsRepository &operator=(const StoredClientSettingsRepository &) = delete;

    // StateError "ClientSettingsRepository is disposed." once disposed.
    async::Future<ClientSettings> load();
    async::Future<void> save(ClientSettings settings);

    // Listeners hear of a new value only when it differs from the current one.
    const async::ValueNotifier<ClientSettings> &settings() const { return settings_; }
    QString path() const { return storage_->path(); }

    // Closes settings(); a second call does nothing.
    void dispose();

private:
    async::Future<void> write(ClientSettings settings);
    ClientSettings ensureAgentId(const ClientSettings &settings) const;
    void report(const QString &code, const QString &message, const QString &operation,
                const std::exception_ptr &error) const;

    std::shared_ptr<ClientSettingsStorage> storage_;
    FailureCallback onFailure_;
    ClientSettings defaults_;
    std::function<QString()> createAgentId_;
    async::ValueNotifier<ClientSettings> settings_;
    async::SerialChain writes_;
    bool disposed_ = false;
    async::Alive alive_;
};

}  // namespace vexo
