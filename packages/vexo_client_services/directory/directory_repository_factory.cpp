#include "vexo_client_services/directory/directory_repository_factory.h"

#include "vexo_client_services/directory/cached_directory_repository.h"

namespace vexo {

VexoClientResourceFactory directoryRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return CachedDirectoryRepository::forTransport(arguments.scheduler, DirectoryCachePolicy(),
                                                       arguments.timeout, arguments.transport);
    };
}

}  // namespace vexo
