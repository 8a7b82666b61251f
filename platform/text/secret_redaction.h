#pragma once

// Takes credentials out of a text before it is logged, stored, shown or quoted in an error: the one
// redactor of the notifications, the calling diagnostics (the log file and the console alike), the
// server client's peer texts and the stored configuration's values. Its shapes, tried in this order
// over the whole text, letter case ignored; each hides more than the secret, never less:
//   1. a key word (authorization, proxy-authorization, password, passwd, token, cookie, secret, or
//      an API key: api_key, api-key, apikey, "api key"), a quote that closes it, if any, then a colon
//      or an equals sign: the key word stays as written, and the separator and the rest of its line
//      become "=<redacted>". Key words need no boundary, so access_token, X-Auth-Token, Set-Cookie
//      and nats_password are caught; the blank after the separator may cross a line break.
//   2. an authorization scheme (basic, bearer, digest) with the credential after it, where no key
//      word came before: both become "<redacted-auth>".
//   3. the password in a URL's user information: "wss://alice:pw@pbx" keeps the user.
//
//     text::redactSecrets(u"GET /x?access_token=abc&y=1"_s);   // "GET /x?access_token=<redacted>"
//     text::redactSecrets(u"sent Bearer eyJhbGciOi.e30.x"_s);   // "sent <redacted-auth>"
//     text::redactSecrets(u"nats://agent:pw@nats:4222"_s);      // "nats://agent:<redacted>@nats:4222"
//
// Pure, safe from any thread; the patterns are compiled once.

#include <QString>

namespace vexo::text {

QString redactSecrets(const QString &text);

}  // namespace vexo::text
