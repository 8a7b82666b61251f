#pragma once

// The one place where request and response headers become text for traces, logs and errors: the
// value of any header that may carry a credential (authorization, proxy-authorization, cookie,
// set-cookie, and names containing password, passwd, token or secret) is shown as "<redacted>".
//
//     trace(redactedHeadersText(request.headers));   // "content-type: application/proto, authorization:
//     <redacted>"

#include <QByteArray>
#include <QString>

#include "vexo_api/http2/http2_stream.h"

namespace vexo::api {

bool isSecretHeaderName(QByteArrayView name);
// The value as it may be shown: "<redacted>" for a secret header, the value itself otherwise.
QString shownHeaderValue(const Http2Header &header);
// "name: value" lines joined by ", ", in order, with secret values redacted.
QString redactedHeadersText(const Http2Headers &headers);

}  // namespace vexo::api
