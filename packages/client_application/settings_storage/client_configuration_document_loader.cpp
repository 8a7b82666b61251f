#include "client_application/settings_storage/client_configuration_document_loader.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "platform/async/background.h"
#include "platform/os/guarded_file.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

StateError tooLarge() {
    return StateError(u"Configuration document exceeds 4 MiB."_s);
}

// One request and what it has received, released with the reply whatever the outcome.
class RemoteLoad {
public:
    RemoteLoad(QNetworkAccessManager &http, const QUrl &url) {
        QNetworkRequest request(url);
        request.setRawHeader("cache-control", "no-cache");
        reply_ = http.get(request);
    }

    async::Future<QString> start(const std::shared_ptr<RemoteLoad> &self,
                                 const async::CancellationSignal &abort) {
        auto future = completer_.future();
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [self] {
            const auto length = self->reply_->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxClientConfigurationDocumentBytes) self->refuse();
        });
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [self] { self->take(); });
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [self] { self->finish(); });
        // The load keeps the signal and its continuation only a weak pointer to the load: a
        // continuation that held the signal would keep the signal's own state alive for ever.
        abort_ = abort;
        abort.whenCancelled()
            .then([weak = std::weak_ptr<RemoteLoad>(self)] {
                if (auto load = weak.lock()) load->cancel(load->abort_.reason());
            })
            .ignore();
        return future;
    }

private:
    void take() {
        if (ended_) return;
        body_.append(reply_->readAll());
        if (body_.size() > maxClientConfigurationDocumentBytes) refuse();
    }

    void refuse() {
        if (ended_) return;
        ended_ = true;
        tooLarge_ = true;
        body_.clear();
        reply_->abort();
    }

    void cancel(std::exception_ptr reason) {
        if (ended_ || finished_) return;
        ended_ = true;
        cancelled_ =
            reason ? reason : std::make_exception_ptr(StateError(u"Configuration request aborted."_s));
        body_.clear();
        reply_->abort();
    }

    void finish() {
        take();
        finished_ = true;
        const auto status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        const bool success = code >= 200 && code <= 299;
        if (cancelled_) {
            completer_.completeError(cancelled_);
        } else if (tooLarge_) {
            completer_.completeError(tooLarge());
        } else if (status.isValid() && !success) {
            completer_.completeError(
                StateError(u"Configuration request failed with HTTP %1."_s.arg(QString::number(code))));
        } else if (reply_->error() != QNetworkReply::NoError) {
            completer_.completeError(ClientConfigurationLoadException(reply_->errorString()));
        } else {
            completer_.complete(QString::fromUtf8(body_));
        }
        reply_->deleteLater();
    }

    async::Completer<QString> completer_;
    QNetworkReply *reply_ = nullptr;
    async::CancellationSignal abort_;
    QByteArray body_;
    bool ended_ = false;
    bool finished_ = false;
    bool tooLarge_ = false;
    std::exception_ptr cancelled_;
};

}  // namespace

ClientConfigurationLoadException::ClientConfigurationLoadException(const QString &reason)
    : Error(u"Configuration request failed: "_s + reason + u"."_s) {}

async::Future<QString> ClientConfigurationDocumentLoader::loadRemoteUntil(QUrl url,
                                                                          async::CancellationSignal) {
    return loadRemote(std::move(url));
}

PlatformClientConfigurationDocumentLoader::PlatformClientConfigurationDocumentLoader() = default;

PlatformClientConfigurationDocumentLoader::~PlatformClientConfigurationDocumentLoader() {
    if (!http_) return;
    // Each running load ends with its reply's abort, before the client takes the replies along.
    for (auto *reply : http_->findChildren<QNetworkReply *>()) {
        if (reply->isRunning()) reply->abort();
    }
}

async::Future<QString> PlatformClientConfigurationDocumentLoader::loadRemote(QUrl url) {
    return loadRemoteUntil(std::move(url), async::CancellationSignal());
}

async::Future<QString> PlatformClientConfigurationDocumentLoader::loadRemoteUntil(
    QUrl url, async::CancellationSignal abort) {
    if (abort.isCancelled()) return async::Future<QString>::failed(abort.reason());
    // Made on first use, on the thread that uses it.
    if (!http_) http_ = std::make_unique<QNetworkAccessManager>();
    auto load = std::make_shared<RemoteLoad>(*http_, url);
    return load->start(load, abort);
}

async::Future<QString> PlatformClientConfigurationDocumentLoader::loadLocal(QString path) {
    return async::runInBackground([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw os::FileSystemError(file.errorString(), path);
        if (file.size() > maxClientConfigurationDocumentBytes) throw tooLarge();
        // A file that grows while it is read is still refused.
        const QByteArray bytes = file.read(maxClientConfigurationDocumentBytes + 1);
        if (bytes.size() > maxClientConfigurationDocumentBytes) throw tooLarge();
        return QString::fromUtf8(bytes);
    });
}

}  // namespace vexo
