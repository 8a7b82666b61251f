#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "testing/process/child_process.h"
#include "testing/process/json_line.h"
#include "testing/process/test_certificate_authority.h"

namespace vexo::testing {
namespace {

TEST(FindJsonLine, FindsTheFirstObjectOfTheEventPassingOverOtherLines) {
    const QString log = QStringLiteral(
        "warning: something\n"
        "{\"event\":\"request\",\"seq\":1}\n"
        "{not json\n"
        "  {\"event\":\"ready\",\"h2c\":40123}  \n"
        "{\"event\":\"ready\",\"h2c\":1}\n");
    const auto ready = findJsonLine(log, QStringLiteral("ready"));
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ((*ready)["h2c"].get<int>(), 40123);
    EXPECT_FALSE(findJsonLine(log, QStringLiteral("stopped")).has_value());
    EXPECT_FALSE(findJsonLine(QString(), QStringLiteral("ready")).has_value());
}

QString verify(const QString &ca, const QString &certificate) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(findProgram(QStringLiteral("openssl")), {"verify", "-CAfile", ca, certificate});
    openssl.waitForFinished(30000);
    return QString::fromLocal8Bit(openssl.readAll()).trimmed();
}

TEST(TestCertificateAuthority, SignsTheServerCertificateWhichTheOtherCaDoesNot) {
    QTemporaryDir directory;
    const auto made = TestCertificateAuthority::make(directory.path());
    EXPECT_TRUE(verify(made.caFile, made.serverCertificateFile).endsWith(": OK"));
    EXPECT_FALSE(verify(made.otherCaFile, made.serverCertificateFile).endsWith(": OK"));

    QProcess openssl;
    openssl.start(findProgram(QStringLiteral("openssl")),
                  {"x509", "-noout", "-ext", "subjectAltName", "-in", made.serverCertificateFile});
    openssl.waitForFinished(30000);
    const QString names = QString::fromLocal8Bit(openssl.readAll());
    EXPECT_TRUE(names.contains("DNS:localhost")) << names.toStdString();
    EXPECT_TRUE(names.contains("IP Address:127.0.0.1")) << names.toStdString();
}

}  // namespace
}  // namespace vexo::testing
