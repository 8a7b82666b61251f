#include "client_application/settings_storage/default_client_configuration_resolver.h"

#include <nlohmann/json.hpp>

#include "platform/async/future_utils.h"

namespace vexo {

using namespace Qt::StringLiterals;

QUrl resolveConfigurationDocumentUrl(const QUrl &url) {
    const QString path = url.path();
    if (path.toLower().endsWith(u".json"_s)) return url;
    QString folder = path.isEmpty() ? u"/"_s : path;
    if (!folder.endsWith(u'/')) folder += u'/';
    QUrl document = url;
    document.setPath(folder + u"settings.json"_s);
    return document;
}

DefaultClientConfigurationResolver::DefaultClientConfigurationResolver(
    ClientConfigurationDocumentLoader &loader)
    : loader_(loader) {}

async::Future<QString> DefaultClientConfigurationResolver::load(
    const ClientConfigurationSource &source) const {
    // A request that runs out of time is aborted, its connection with it, so that retries against
    // a silent server do not pile up open requests.
    async::CancellationSignal abort;
    auto loading = source.remote() ? loader_.loadRemoteUntil(
                                         resolveConfigurationDocumentUrl(source.remote()->url()), abort)
                                   : loader_.loadLocal(source.local()->path());
    return async::timeout(std::move(loading), loadTimeout, [abort]() mutable -> async::Future<QString> {
        const TimeoutError timedOut(u"Configuration source did not respond in 15 seconds."_s);
        abort.cancel(timedOut);
        return async::Future<QString>::failed(std::make_exception_ptr(timedOut));
    });
}

async::Future<ClientConfigurationResolution> DefaultClientConfigurationResolver::resolve(
    ClientNetworkSettings network, std::optional<ClientAppliedConfigurationSnapshot> lastApplied) const {
    const ClientConfigurationSource source = network.source;
    std::exception_ptr failure;
    try {
        auto loading = load(source);
        const QString text = co_await loading;
        nlohmann::ordered_json document;
        try {
            document = nlohmann::ordered_json::parse(text.toStdString());
        } catch (const nlohmann::json::parse_error &error) {
            throw FormatError(QString::fromUtf8(error.what()));
        }
        if (!document.is_object()) throw FormatError(u"Configuration root must be an object."_s);
        auto configuration = ClientRuntimeConfiguration::fromJson(document);
        auto snapshot = ClientAppliedConfigurationSnapshot::capture(document, configuration, source,
                                                                    async::Scheduler::current().now());
        ClientConfigurationResolution fresh{.configuration = std::move(configuration),
                                            .appliedSnapshot = std::move(snapshot)};
        co_return fresh;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!lastApplied || !lastApplied->isFromSource(source)) std::rethrow_exception(failure);
    const QString stack = async::stackTraceOf(failure);
    ClientConfigurationResolution fallback{
        .configuration = lastApplied->toRuntimeConfiguration(),
        .appliedSnapshot = *lastApplied,
        .usedFallback = true,
        .fallbackError = failure,
        .fallbackStackTrace = stack.isEmpty() ? std::nullopt : std::optional<QString>(stack)};
    co_return fallback;
}

}  // namespace vexo
