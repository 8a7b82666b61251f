#pragma once

// Takes credentials out of the texts a notification carries, before anything stores, shows, copies
// or writes it. Texts pass the program's one redactor (platform/text/secret_redaction.h): a key word
// such as authorization, password, token, cookie, secret or api_key followed by a colon or an equals
// sign keeps the key word as written, followed by "=<redacted>", and loses the rest of its line; a
// scheme's credential ("Bearer eyJ...") and a URL's password go too. A detail whose key names one
// of authorization, password, passwd, token, cookie or secret loses its whole value.
//
//     redactText(u"GET /x?access_token=abc&y=1"_s);   // "GET /x?access_token=<redacted>"
//     redactText(u"{\"password\":\"x\"}"_s);           // "{\"password=<redacted>"
//     const VexoNotificationDraft clean = VexoNotificationRedactor::redactDraft(draft);
//
// Pure functions, safe from any thread.

#include <QString>

#include "vexo_notifications/contracts/vexo_notification_draft.h"

namespace vexo {

class VexoNotificationRedactor {
public:
    // What stands in for a removed secret.
    static QString placeholder();

    static QString redactText(const QString &text);

    // Code, message, operation, fallback title, correlation id and aggregation key are trimmed and
    // redacted; the stack trace and the accent's text are redacted as they stand; details keep
    // their keys and order, a sensitive key's value becoming the placeholder whole.
    static VexoNotificationDraft redactDraft(const VexoNotificationDraft &draft);

    // Whether a detail of this key holds a secret as a whole: the key, lower-cased, contains
    // authorization, password, passwd, token, cookie or secret.
    static bool isSensitiveDetailKey(const QString &key);
};

}  // namespace vexo
