#include "client_application/settings_storage/client_configuration_document_loader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/os/guarded_file.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::CompletesWith;
using async::testing::FailsWith;

TEST(PlatformClientConfigurationDocumentLoader, ReadsALocalFileWholeUpToFourMebibytes) {
    async::FakeScheduler scheduler;
    QTemporaryDir folder;
    PlatformClientConfigurationDocumentLoader loader;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray padded =
        "{\"name\":\"Офис\"}" + QByteArray(maxClientConfigurationDocumentBytes - 20, ' ');
    auto atTheBound = loader.loadLocal(write(u"bound.json"_s, padded));
    auto over =
        loader.loadLocal(write(u"over.json"_s, QByteArray(maxClientConfigurationDocumentBytes + 1, ' ')));
    auto missing = loader.loadLocal(QDir(folder.path()).filePath(u"missing.json"_s));
    scheduler.runUntilIdle();
    EXPECT_THAT(atTheBound, CompletesWith(QString::fromUtf8(padded)));
    EXPECT_THAT(over, FailsWith<StateError>("Configuration document exceeds 4 MiB."));
    EXPECT_TRUE(missing.hasError());
    EXPECT_THROW(std::rethrow_exception(missing.error().exception), os::FileSystemError);
}

// A server on loopback that takes every connection and never answers; it counts the connections
// the client still holds open.
class SilentServer {
public:
    SilentServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto *socket = server_.nextPendingConnection()) {
                ++accepted;
                ++open;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --open;
                    socket->deleteLater();
                });
            }
        });
    }
    QUrl address() const { return QUrl(u"http://127.0.0.1:%1/cfg"_s.arg(server_.serverPort())); }

    int accepted = 0;
    int open = 0;

private:
    QTcpServer server_;
};

template <class F>
bool pumpUntil(async::FakeScheduler &scheduler, F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        scheduler.flushMicrotasks();
    }
    return done();
}

TEST(DefaultClientConfigurationResolver, AResolveThatTimesOutClosesItsConnection) {
    async::FakeScheduler scheduler;
    SilentServer server;
    PlatformClientConfigurationDocumentLoader loader;
    DefaultClientConfigurationResolver resolver(loader);
    const ClientNetworkSettings network{
        .source = ClientConfigurationSource{ClientRemoteConfigurationSource(server.address())}};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        auto resolution = resolver.resolve(network, std::nullopt);
        ASSERT_TRUE(pumpUntil(scheduler, [&] { return server.accepted == attempt; }));
        scheduler.advance(DefaultClientConfigurationResolver::loadTimeout);
        ASSERT_TRUE(pumpUntil(scheduler, [&] { return resolution.isCompleted(); }));
        EXPECT_THAT(resolution,
                    FailsWith<TimeoutError>("Configuration source did not respond in 15 seconds."));
    }
    EXPECT_TRUE(pumpUntil(scheduler, [&] { return server.open == 0; })) << server.open << " still open";
}

}  // namespace
}  // namespace vexo
