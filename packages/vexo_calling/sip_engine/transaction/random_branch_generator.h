#pragma once

// Via branches for requests that start a transaction: the RFC 3261 magic cookie "z9hG4bK" followed by
// 12 random bytes as 24 lower-case hexadecimal digits, so that branches never repeat in practice and
// cannot be guessed by a peer.
//
//     RandomBranchGenerator branches;                   // QRandomGenerator::system()
//     QString branch = branches.next();                 // "z9hG4bK3f0a..." (31 characters)
//
// Copies share the random source. The system source is thread-safe; a generator given by a test is
// used as it is and must outlive every copy.

#include <QRandomGenerator>
#include <QString>

namespace vexo {

class RandomBranchGenerator {
public:
    // `random` must be a cryptographically secure source outside tests.
    explicit RandomBranchGenerator(QRandomGenerator &random = *QRandomGenerator::system())
        : random_(&random) {}

    QString next();

private:
    QRandomGenerator *random_;
};

}  // namespace vexo
