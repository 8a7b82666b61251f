#pragma once

// A certificate authority made for one test run, for TLS peers that a client checks properly: the
// CA, a server certificate it signed for "localhost" and 127.0.0.1, and a second, unrelated CA
// that a client can trust instead to see the peer refused. Made with the openssl program, on P-256
// keys: a loaded machine makes an RSA key in about half a second, these in a few milliseconds.
//
//     const auto ca = vexo::testing::TestCertificateAuthority::make(directory.path());
//     // the peer serves ca.serverCertificateFile with ca.serverKeyFile;
//     // a client trusts ca.caFile (accepted) or ca.otherCaFile (refused).

#include <QString>

namespace vexo::testing {

struct TestCertificateAuthority {
    QString caFile;                 // <directory>/ca.pem
    QString serverCertificateFile;  // <directory>/server.pem, signed by caFile
    QString serverKeyFile;          // <directory>/server.key, not encrypted
    QString otherCaFile;            // <directory>/other-ca.pem, signed nothing we serve

    // Certificates for two days; std::runtime_error with openssl's output when one cannot be made.
    static TestCertificateAuthority make(const QString &directory);
};

}  // namespace vexo::testing
