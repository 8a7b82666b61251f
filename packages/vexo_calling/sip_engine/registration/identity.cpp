#include "vexo_calling/sip_engine/registration/identity.h"

#include "platform/errors/errors.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {
namespace {

QString requireSingleLineText(const QString &value, const char *name) {
    if (value.contains(u'\r') || value.contains(u'\n')) {
        throw ArgumentError(QStringLiteral("Value must be a single line."), QString::fromLatin1(name));
    }
    const QString result = trimSipText(value).toString();
    if (result.isEmpty())
        throw ArgumentError(QStringLiteral("Value must not be empty."), QString::fromLatin1(name));
    return result;
}

}  // namespace

SipRegistrationIdentity::SipRegistrationIdentity(Fields fields)
    : f_{requireSingleLineText(fields.registrarUri, "registrarUri"),
         requireSingleLineText(fields.addressOfRecord, "addressOfRecord"),
         requireSingleLineText(fields.contactUri, "contactUri"),
         requireSingleLineText(fields.sentBy, "sentBy"),
         requireSingleLineText(fields.callId, "callId"),
         requireSingleLineText(fields.fromTag, "fromTag"),
         requireSingleLineText(fields.instanceId, "instanceId")} {}

}  // namespace vexo
