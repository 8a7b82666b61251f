#include "vexo_calling_integration/context/vexo_call_header_data.h"

#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

namespace {

constexpr int maxAnswerAfterSeconds = 30;
const QString answerAfterName = QStringLiteral("answer-after");

std::optional<QString> headerText(const SignalingHeaders &headers, const char *name) {
    return contracts_text::trimmedOrAbsent(headers.valueOf(QString::fromLatin1(name)));
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

qsizetype skipBlanks(const QString &text, qsizetype at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    return at;
}

// The value of a parameter whose name starts at `at`, when it is answer-after with a valid value.
std::optional<std::chrono::seconds> answerAfterAt(const QString &text, qsizetype at) {
    at = skipBlanks(text, at);
    if (text.mid(at, answerAfterName.size()).compare(answerAfterName, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    at = skipBlanks(text, at + answerAfterName.size());
    if (at >= text.size() || text[at] != u'=') return std::nullopt;
    at = skipBlanks(text, at + 1);
    const bool quoted = at < text.size() && text[at] == u'"';
    if (quoted) ++at;
    const qsizetype digitsStart = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    if (at == digitsStart) return std::nullopt;
    const QString digits = text.mid(digitsStart, at - digitsStart);
    if (quoted) {
        if (at >= text.size() || text[at] != u'"') return std::nullopt;
        ++at;
    }
    // The value ends the parameter: what follows may only be blanks and the next ";".
    at = skipBlanks(text, at);
    if (at < text.size() && text[at] != u';') return std::nullopt;
    bool ok = false;
    const int seconds = digits.toInt(&ok);
    if (!ok || seconds > maxAnswerAfterSeconds) return std::nullopt;
    return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::seconds> parseAnswerAfter(const QString &callInfo) {
    if (auto seconds = answerAfterAt(callInfo, 0)) return seconds;
    for (qsizetype at = callInfo.indexOf(u';'); at >= 0; at = callInfo.indexOf(u';', at + 1)) {
        const qsizetype nameStart = skipBlanks(callInfo, at + 1);
        if (callInfo.mid(nameStart, answerAfterName.size()).compare(answerAfterName, Qt::CaseInsensitive) !=
            0) {
            continue;
        }
        // The first parameter so named decides, whatever its value.
        return answerAfterAt(callInfo, nameStart);
    }
    return std::nullopt;
}

VexoCallHeaderData VexoCallHeaderData::fromHeaders(const SignalingHeaders &headers) {
    VexoCallHeaderData data;
    data.queueId = headerText(headers, "x-queue");
    data.campaignId = headerText(headers, "x-campaign-id");
    data.campaignLid = headerText(headers, "x-campaign-lid");
    data.customerId = headerText(headers, "x-customer-id");
    data.outboundId = headerText(headers, "x-outbound-id");
    data.inboundId = headerText(headers, "x-inbound-id");
    data.parentUuidChannel = headerText(headers, "x-parent-uuid-channel");
    data.interactionId = headerText(headers, "x-vexo-interaction-id");
    data.remotePartyId = headerText(headers, "remote-party-id");
    if (const auto crm = headerText(headers, "x-direction-outboundcrm")) {
        const QString flag = crm->toLower();
        data.outboundCrm = flag != u"0" && flag != u"false" && flag != u"no";
    }
    if (const auto callInfo = headerText(headers, "call-info"))
        data.answerAfter = parseAnswerAfter(*callInfo);
    return data;
}

}  // namespace vexo
