#pragma once

// The settings dialog's rules for its draft, apart from the widgets that show it:
//   - switching the configuration source's mode, where an empty URL box means the default address and
//     a text that is no HTTP(S) address leaves the draft's source as it was (Save says so later);
//   - Save: the source parsed again from the box of the mode (no default there), the applied
//     configuration dropped when the source is not the stored one, onSave only when the result
//     differs from the stored settings, and the repository's save always. A failure of any step is
//     "settings.apply_failed", handed to onFailure; nothing is stored then.
//
//     ClientSettings draft = withRemoteSourceSelected(repository.settings().value(), urlBox->text());
//     const auto saved = co_await saveClientSettingsDraft(repository, draft, {.localSelected = false,
//                                                          .urlText = urlBox->text()}, onSave, onFailure);
//     if (saved) close();
//
// Use on the UI thread.

#include <QString>
#include <functional>
#include <optional>

#include "client_application/failures/client_failure.h"
#include "client_application/settings/client_configuration_source.h"
#include "client_application/settings/client_settings.h"
#include "platform/async/future.h"

namespace vexo {

class StoredClientSettingsRepository;

// The network tab's boxes and mode as they stand.
struct ClientSettingsSourceInput {
    bool localSelected = false;
    QString urlText = {};
    QString localPathText = {};
};

// The placeholder of the URL box and what an empty box means when switching to "URL".
QString defaultRemoteConfigurationAddress();

// "URL" chosen: the trimmed text's source, or the default address's for an empty box; a text that is
// no HTTP(S) address with a host keeps the draft's source.
ClientSettings withRemoteSourceSelected(const ClientSettings &draft, const QString &urlText);
// "Локальный файл" chosen: the path's source (named after the file) unless the box is blank.
ClientSettings withLocalSourceSelected(const ClientSettings &draft, const QString &localPathText);

// Save's source, from the box of the mode alone: FormatError for an empty or non-HTTP(S) URL, or an
// empty path.
ClientConfigurationSource sourceToSave(const ClientSettingsSourceInput &input);
// The draft with `source`, and without the applied configuration when `source` is not the stored one
// (both remote at one address, or both local with one path and one name).
ClientSettings settingsToSave(const ClientSettings &draft, const ClientSettings &stored,
                              const ClientConfigurationSource &source);

// The whole of Save against the repository's settings as they are now: the settings stored, or none
// after a failure handed to onFailure.
async::Future<std::optional<ClientSettings>> saveClientSettingsDraft(
    StoredClientSettingsRepository &repository, ClientSettings draft, ClientSettingsSourceInput input,
    std::function<async::Future<ClientSettings>(ClientSettings)> onSave,
    std::function<void(const ClientFailure &)> onFailure);

}  // namespace vexo
