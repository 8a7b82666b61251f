#include "testing/process/test_certificate.h"

#include <QDir>
#include <QProcess>
#include <stdexcept>

#include "testing/process/child_process.h"

namespace vexo::testing {

TestCertificate TestCertificate::make(const QString &directory, const QStringList &names) {
    const QDir folder(directory);
    TestCertificate certificate{folder.filePath(QStringLiteral("cert.pem")),
                                folder.filePath(QStringLiteral("key.pem"))};
    QProcess openssl;
    openssl.setWorkingDirectory(directory);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(findProgram(QStringLiteral("openssl")),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", certificate.keyFile, "-out",
                   certificate.certificateFile, "-days", "2", "-subj", "/CN=localhost", "-addext",
                   QStringLiteral("subjectAltName=") + names.join(',')});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        throw std::runtime_error(
            ("openssl could not make the test certificate: " + QString::fromLocal8Bit(openssl.readAll()))
                .toStdString());
    }
    return certificate;
}

}  // namespace vexo::testing
