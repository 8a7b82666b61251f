#include "apps/vexo/settings/client_settings_draft.h"

#include "client_application/settings_storage/stored_client_settings_repository.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

ClientSettings withSource(const ClientSettings &draft, ClientConfigurationSource source) {
    return draft.copyWith({.network = draft.network().copyWith({.source = std::move(source)})});
}

}  // namespace

QString defaultRemoteConfigurationAddress() {
    return defaultClientConfigurationUrl().toString();
}

ClientSettings withRemoteSourceSelected(const ClientSettings &draft, const QString &urlText) {
    const QString trimmed = urlText.trimmed();
    try {
        return withSource(draft, ClientRemoteConfigurationSource::fromText(
                                     trimmed.isEmpty() ? defaultRemoteConfigurationAddress() : trimmed));
    } catch (const std::exception &) {
        // Save parses the box again and reports it then.
        return draft;
    }
}

ClientSettings withLocalSourceSelected(const ClientSettings &draft, const QString &localPathText) {
    if (localPathText.trimmed().isEmpty()) return draft;
    return withSource(draft, ClientLocalFileConfigurationSource(localPathText));
}

ClientConfigurationSource sourceToSave(const ClientSettingsSourceInput &input) {
    if (input.localSelected) return ClientLocalFileConfigurationSource(input.localPathText);
    return ClientRemoteConfigurationSource::fromText(input.urlText);
}

ClientSettings settingsToSave(const ClientSettings &draft, const ClientSettings &stored,
                              const ClientConfigurationSource &source) {
    const bool sameSource = source == stored.network().source;
    return draft.copyWith(
        {.network = draft.network().copyWith({.source = source}), .clearAppliedConfiguration = !sameSource});
}

async::Future<std::optional<ClientSettings>> saveClientSettingsDraft(
    StoredClientSettingsRepository &repository, ClientSettings draft, ClientSettingsSourceInput input,
    std::function<async::Future<ClientSettings>(ClientSettings)> onSave,
    std::function<void(const ClientFailure &)> onFailure) {
    std::exception_ptr error;
    std::optional<ClientSettings> stored;
    try {
        const ClientSettings current = repository.settings().value();
        ClientSettings result = settingsToSave(draft, current, sourceToSave(input));
        if (result != current && onSave) {
            auto applied = onSave(result);
            result = co_await applied;
        }
        auto saved = repository.save(result);
        co_await saved;
        stored = std::move(result);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        const ClientFailure failure(u"settings.apply_failed"_s, ClientFailureSource::settings,
                                    u"Не удалось применить настройки."_s, u"settings.apply"_s,
                                    ClientFailureOptions::fromError(error));
        if (onFailure) onFailure(failure);
    }
    co_return stored;
}

}  // namespace vexo
