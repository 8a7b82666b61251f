#pragma once

// A token source whose answer the test sets: a token, a failure result, or no answer at all (the
// read waits for good); it counts its reads.

#include <vector>

#include "vexo_client_services/vexo_access_token.h"

namespace vexo::testing {

class TestTokenSource : public VexoAccessTokenSource {
public:
    explicit TestTokenSource(QString value = QStringLiteral("YW5uYTpzZWNyZXQ=")) : value_(std::move(value)) {}

    async::Future<VexoClientResult<VexoAccessToken>> read() override {
        ++reads;
        if (hang) {
            hanging.emplace_back();
            return hanging.back().future();
        }
        if (failure)
            return async::Future<VexoClientResult<VexoAccessToken>>::completed(
                VexoClientFailureResult(*failure));
        return async::Future<VexoClientResult<VexoAccessToken>>::completed(
            VexoClientSuccess<VexoAccessToken>(VexoAccessToken(value_)));
    }

    void failWith(const QString &code, const QString &message) {
        failure.emplace(code, message, QStringLiteral("authentication.read_token"),
                        QStringLiteral("authentication"));
    }

    int reads = 0;
    std::optional<VexoClientFailure> failure;
    bool hang = false;
    // Held, so the reads that hang stay pending rather than being given up.
    std::vector<async::Completer<VexoClientResult<VexoAccessToken>>> hanging;

private:
    QString value_;
};

}  // namespace vexo::testing
