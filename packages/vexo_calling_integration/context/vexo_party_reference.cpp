#include "vexo_calling_integration/context/vexo_party_reference.h"

#include <vector>

#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

namespace {

QString singleLine(const QString &text) {
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            if (!inBreak) line.append(u' ');
            inBreak = true;
            continue;
        }
        inBreak = false;
        line.append(c);
    }
    return contracts_text::trimmed(line);
}

void addHeader(std::vector<SignalingHeaders::Entry> &entries, const char *name,
               const std::optional<QString> &value) {
    if (!value) return;
    const QString line = singleLine(*value);
    if (line.isEmpty()) return;
    entries.push_back({QString::fromLatin1(name), {line}});
}

}  // namespace

SignalingHeaders VexoPartyReference::toSignalingHeaders() const {
    std::vector<SignalingHeaders::Entry> entries;
    addHeader(entries, "x-current-contact-phone", phone);
    addHeader(entries, "x-current-contact-name", displayName);
    addHeader(entries, "x-current-contact-sip-id", sipId);
    return SignalingHeaders(entries);
}

}  // namespace vexo
