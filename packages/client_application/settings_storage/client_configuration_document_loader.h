#pragma once

// Fetches the runtime configuration document: over HTTP(S) with one GET that no cache may answer,
// or from a local file. Either way a body over 4 MiB is refused, since the peer (or whoever wrote
// the file) chooses its size. Use on the UI thread; each call is independent of the others.
//   - loadRemote: a 2xx status gives the body as UTF-8; another status fails with StateError
//     "Configuration request failed with HTTP <n>."; a network failure with
//     ClientConfigurationLoadException "Configuration request failed: <Qt's text>.".
//   - loadRemoteUntil: the same, given up when `abort` fires: the request is aborted (its
//     connection closed) and the load fails with the abort's reason. A loader that holds no request
//     may ignore the signal, as the default does.
//   - loadLocal: the whole file as UTF-8, or os::FileSystemError.
// PlatformClientConfigurationDocumentLoader sends every request through one HTTP client of its own;
// requests still running when it is destroyed are aborted and fail.
//
//     PlatformClientConfigurationDocumentLoader loader;
//     auto text = co_await loader.loadRemote(QUrl(u"https://config.example.test/settings.json"_s));

#include <QString>
#include <QUrl>
#include <memory>

#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/errors/errors.h"

class QNetworkAccessManager;

namespace vexo {

// The document may not be larger: a configuration is a few kilobytes.
inline constexpr qint64 maxClientConfigurationDocumentBytes = 4 * 1024 * 1024;

// The configuration server could not be reached or broke off: its text names the network's reason.
class ClientConfigurationLoadException : public Error {
public:
    // "Configuration request failed: " + reason + ".".
    explicit ClientConfigurationLoadException(const QString &reason);
};

class ClientConfigurationDocumentLoader {
public:
    virtual ~ClientConfigurationDocumentLoader() = default;

    virtual async::Future<QString> loadRemote(QUrl url) = 0;
    virtual async::Future<QString> loadRemoteUntil(QUrl url, async::CancellationSignal abort);
    virtual async::Future<QString> loadLocal(QString path) = 0;
};

class PlatformClientConfigurationDocumentLoader : public ClientConfigurationDocumentLoader {
public:
    PlatformClientConfigurationDocumentLoader();
    ~PlatformClientConfigurationDocumentLoader() override;
    PlatformClientConfigurationDocumentLoader(const PlatformClientConfigurationDocumentLoader &) = delete;
    PlatformClientConfigurationDocumentLoader &operator=(const PlatformClientConfigurationDocumentLoader &) =
        delete;

    async::Future<QString> loadRemote(QUrl url) override;
    async::Future<QString> loadRemoteUntil(QUrl url, async::CancellationSignal abort) override;
    async::Future<QString> loadLocal(QString path) override;

private:
    std::unique_ptr<QNetworkAccessManager> http_;
};

}  // namespace vexo
