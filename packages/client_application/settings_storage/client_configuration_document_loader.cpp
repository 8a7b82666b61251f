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

// One request with a client of its own, released with the reply whatever the outcome.
class RemoteLoad {
public:
    explicit RemoteLoad(const QUrl &url) : manager_(std::make_unique<QNetworkAccessManager>()) {
        QNetworkRequest request(url);
        request.setRawHeader("cache-control", "no-cache");
        reply_ = manager_->get(request);
    }

    async::Future<QString> start(const std::shared_ptr<RemoteLoad> &self) {
        auto future = completer_.future();
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [self] {
            const auto length = self->reply_->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxClientConfigurationDocumentBytes) self->refuse();
        });
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [self] { self->take(); });
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [self] { self->finish(); });
        return future;
    }

private:
    void take() {
        if (tooLarge_) return;
        body_.append(reply_->readAll());
        if (body_.size() > maxClientConfigurationDocumentBytes) refuse();
    }

    void refuse() {
        if (tooLarge_) return;
        tooLarge_ = true;
        body_.clear();
        reply_->abort();
    }

    void finish() {
        take();
        const auto status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        const bool success = code >= 200 && code <= 299;
        if (tooLarge_) {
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
        manager_.release()->deleteLater();
    }

    async::Completer<QString> completer_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QByteArray body_;
    bool tooLarge_ = false;
};

}  // namespace

ClientConfigurationLoadException::ClientConfigurationLoadException(const QString &reason)
    : Error(u"Configuration request failed: "_s + reason + u"."_s) {}

async::Future<QString> PlatformClientConfigurationDocumentLoader::loadRemote(QUrl url) {
    auto load = std::make_shared<RemoteLoad>(url);
    return load->start(load);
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
