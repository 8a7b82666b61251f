#pragma once

// Lets the user choose a local configuration document: the platform's file-open dialog for one
// ".json" file. A cancelled dialog, or a file the dialog gives no path (or a blank one) for, gives
// none; otherwise a local source with the path, named after the file.
//
//     auto source = co_await pickLocalConfiguration(files);
//     if (source) settings = settings.copyWith({.network = network.copyWith({.source = *source})});

#include <optional>

#include "client_application/settings/client_configuration_source.h"
#include "platform/async/future.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"

namespace vexo {

// Fails as the gateway does (VexoLocalFileException for a file over 4 MiB or an unreadable one).
async::Future<std::optional<ClientLocalFileConfigurationSource>> pickLocalConfiguration(
    VexoLocalFileGateway &files);

}  // namespace vexo
