#include "client_application/settings_storage/pick_local_configuration.h"

#include "client_application/settings_storage/client_configuration_document_loader.h"

namespace vexo {

using namespace Qt::StringLiterals;

async::Future<std::optional<ClientLocalFileConfigurationSource>> pickLocalConfiguration(
    VexoLocalFileGateway &files) {
    auto picking = files.pickFile(
        VexoLocalFilePickRequest(u"Файл конфигурации"_s, maxClientConfigurationDocumentBytes, {u"json"_s}));
    const std::optional<VexoLocalFile> file = co_await picking;
    if (!file || !file->path() || file->path()->trimmed().isEmpty()) co_return std::nullopt;
    co_return ClientLocalFileConfigurationSource(*file->path(), file->name());
}

}  // namespace vexo
