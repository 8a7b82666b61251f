#pragma once

// Turns the configuration source of the settings into a parsed runtime configuration and the
// snapshot the settings keep of it. When anything fails (the load, the 15 s the load may take, the
// JSON, the document) and the settings hold a snapshot of the same source (the same address, or
// the same local path whatever its display name), that snapshot serves instead, unchanged, and the
// resolution says so with the first failure. A remote load that runs out of time is aborted, so it
// holds no connection afterwards. Calls are independent and may overlap; the resolver keeps nothing
// between them. Use on the UI thread.
//
//     DefaultClientConfigurationResolver resolver(loader);
//     auto resolution = co_await resolver.resolve(settings.network(), settings.appliedConfiguration());
//     if (resolution.usedFallback) warn(resolution.fallbackError);

#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <optional>

#include "client_application/settings/client_applied_configuration_snapshot.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/settings/client_settings.h"
#include "client_application/settings_storage/client_configuration_document_loader.h"
#include "platform/async/future.h"

namespace vexo {

// A path ending in ".json" (any case) is kept; any other path is taken as a folder holding
// "settings.json". Scheme, authority, query and fragment are kept.
QUrl resolveConfigurationDocumentUrl(const QUrl &url);

struct ClientConfigurationResolution {
    ClientRuntimeConfiguration configuration;
    // The new snapshot, or on a fallback the stored one unchanged.
    ClientAppliedConfigurationSnapshot appliedSnapshot;
    bool usedFallback = false;
    // What made the fallback necessary; null otherwise.
    std::exception_ptr fallbackError = nullptr;
    std::optional<QString> fallbackStackTrace = std::nullopt;
};

class DefaultClientConfigurationResolver {
public:
    static constexpr std::chrono::seconds loadTimeout{15};

    // The loader must outlive the resolver; time runs on the current scheduler.
    explicit DefaultClientConfigurationResolver(ClientConfigurationDocumentLoader &loader);

    // Fails with the first failure when no snapshot of the same source exists, or with the
    // snapshot's own failure when it cannot be parsed again.
    async::Future<ClientConfigurationResolution> resolve(
        ClientNetworkSettings network, std::optional<ClientAppliedConfigurationSnapshot> lastApplied) const;

private:
    async::Future<QString> load(const ClientConfigurationSource &source) const;

    ClientConfigurationDocumentLoader &loader_;
};

}  // namespace vexo
