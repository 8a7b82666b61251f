#include "testing/process/test_certificate_authority.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

#include "testing/process/child_process.h"

namespace vexo::testing {
namespace {

void openssl(const QString &directory, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(findProgram(QStringLiteral("openssl")), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(
            ("openssl " + arguments.value(0) + " failed: " + QString::fromLocal8Bit(process.readAll()))
                .toStdString());
    }
}

}  // namespace

TestCertificateAuthority TestCertificateAuthority::make(const QString &directory) {
    const QDir folder(directory);
    const TestCertificateAuthority made{folder.filePath("ca.pem"), folder.filePath("server.pem"),
                                        folder.filePath("server.key"), folder.filePath("other-ca.pem")};
    const QString caKey = folder.filePath("ca.key");
    const QString request = folder.filePath("server.csr");
    const QString extensions = folder.filePath("server.ext");
    openssl(directory, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", caKey, "-out", made.caFile, "-days", "2", "-subj", "/CN=Vexo test CA"});
    openssl(directory, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", made.serverKeyFile, "-out", request, "-subj", "/CN=localhost"});
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("Cannot write server.ext.");
    ext.write(
        "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage="
        "serverAuth\n");
    ext.close();
    openssl(directory,
            {"x509", "-req", "-in", request, "-CA", made.caFile, "-CAkey", caKey, "-CAcreateserial", "-out",
             made.serverCertificateFile, "-days", "2", "-extfile", extensions});
    openssl(directory, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", folder.filePath("other-ca.key"), "-out", made.otherCaFile, "-days", "2",
                        "-subj", "/CN=Unrelated test CA"});
    return made;
}

}  // namespace vexo::testing
