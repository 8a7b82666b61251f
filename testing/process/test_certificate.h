#pragma once

// A self-signed certificate for a loopback TLS peer, made with the openssl program:
//
//     const auto certificate = vexo::testing::TestCertificate::make(directory.path());
//     // the peer serves certificate.certificateFile with certificate.keyFile;
//     // a client trusts certificate.certificateFile as its CA file.

#include <QString>
#include <QStringList>

namespace vexo::testing {

struct TestCertificate {
    QString certificateFile;  // <directory>/cert.pem
    QString keyFile;          // <directory>/key.pem, not encrypted

    // An RSA key and a certificate for two days with the common name "localhost" and the subject
    // alternative names `names` (openssl's syntax); std::runtime_error with openssl's output when it fails.
    static TestCertificate make(const QString &directory,
                                const QStringList &names = {QStringLiteral("DNS:localhost"),
                                                            QStringLiteral("IP:127.0.0.1")});
};

}  // namespace vexo::testing
