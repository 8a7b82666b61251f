// The https client trusts the system's certificate store: a server whose chain ends in one of its
// roots is reached without any extra CA, and still with an unrelated extra one. The test process
// gets a mount namespace of its own in which the store's folder holds only a test CA, so the real
// store is never touched and the result does not depend on what the machine trusts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/async/qt_scheduler.h"
#include "testing/process/child_process.h"
#include "testing/process/test_certificate_authority.h"
#include "vexo_api/http2/keep_alive_http2_client.h"
#include "vexo_api/http2/testing/node_http2_peer.h"

namespace vexo::api {
namespace {

using namespace std::chrono_literals;
using testing::NodeHttp2Peer;

constexpr char storeFolder[] = "/etc/ssl/certs";

class Http2SystemStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = new QTemporaryDir;
        ca_ = new vexo::testing::TestCertificateAuthority(
            vexo::testing::TestCertificateAuthority::make(directory_->path()));
        const QDir root(directory_->path());
        root.mkpath(QStringLiteral("store"));
        const QString store = root.filePath(QStringLiteral("store"));
        QFile::copy(ca_->caFile, store + QStringLiteral("/vexo-test-ca.pem"));
        // OpenSSL finds a root in a folder by the hash of its subject.
        QProcess rehash;
        rehash.start(vexo::testing::findProgram(QStringLiteral("openssl")), {"rehash", store});
        rehash.waitForFinished(30000);
        if (rehash.exitCode() != 0) {
            failure_ = "openssl rehash failed: " + rehash.readAllStandardError().toStdString();
            return;
        }
        if (unshare(CLONE_NEWNS) != 0) {
            failure_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return;
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(store.toLocal8Bit().constData(), storeFolder, nullptr, MS_BIND, nullptr) != 0) {
            failure_ = std::string("cannot mount the test store: ") + std::strerror(errno);
        }
    }
    static void TearDownTestSuite() {
        delete ca_;
        delete directory_;
    }

    void SetUp() override {
        if (!failure_.empty()) GTEST_SKIP() << failure_;
    }

    std::optional<Http2StreamEnd> fetch(KeepAliveHttp2Options options) {
        NodeHttp2Peer peer({"--mode", "echo", "--tls", ca_->serverCertificateFile, ca_->serverKeyFile});
        auto client = createKeepAliveHttp2Client(scheduler_, std::move(options));
        std::optional<Http2StreamEnd> end;
        client.request(
            {.url = QUrl(QStringLiteral("https://localhost:%1/svc/M").arg(peer.port())), .body = "hello"},
            {.onEnd = [&](const Http2StreamEnd &e) { end = e; }});
        testing::runQtLoopUntil([&] { return end.has_value(); }, 20s);
        return end;
    }

    async::QtScheduler scheduler_;
    static inline QTemporaryDir *directory_ = nullptr;
    static inline vexo::testing::TestCertificateAuthority *ca_ = nullptr;
    static inline std::string failure_;
};

TEST_F(Http2SystemStore, AChainEndingInASystemRootIsAcceptedWithoutExtraCas) {
    const auto end = fetch({});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, Http2StreamEndKind::completed) << end->text().toStdString();
}

TEST_F(Http2SystemStore, AChainEndingInASystemRootIsStillAcceptedWithAnUnrelatedExtraCa) {
    KeepAliveHttp2Options options;
    options.extraCaCertificates = QSslCertificate::fromPath(ca_->otherCaFile);
    ASSERT_EQ(options.extraCaCertificates.size(), 1);
    const auto end = fetch(std::move(options));
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, Http2StreamEndKind::completed) << end->text().toStdString();
}

TEST_F(Http2SystemStore, TheConfigurationHoldsTheSystemRootsAndTheExtras) {
    const auto other = QSslCertificate::fromPath(ca_->otherCaFile);
    const auto roots = http2TlsConfiguration(other).caCertificates();
    EXPECT_TRUE(roots.contains(QSslCertificate::fromPath(ca_->caFile).at(0)));
    EXPECT_TRUE(roots.contains(other.at(0)));
}

}  // namespace
}  // namespace vexo::api
