#include "vexo_api/http2/http2_header_redaction.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo::api {
namespace {

TEST(Http2HeaderRedaction, HidesEveryCredentialValueAndKeepsTheRest) {
    const Http2Headers headers{{"content-type", "application/proto"},
                               {"authorization", "Basic c2VjcmV0"},
                               {"Proxy-Authorization", "Bearer abc"},
                               {"cookie", "sid=1"},
                               {"x-api-token", "t"},
                               {"x-client-secret", "s"},
                               {"x-password", "p"},
                               {"user-agent", "vexo/0.1.0"}};
    EXPECT_EQ(redactedHeadersText(headers),
              QStringLiteral("content-type: application/proto, authorization: <redacted>, "
                             "Proxy-Authorization: <redacted>, cookie: <redacted>, x-api-token: <redacted>, "
                             "x-client-secret: <redacted>, x-password: <redacted>, user-agent: vexo/0.1.0"));
}

}  // namespace
}  // namespace vexo::api
