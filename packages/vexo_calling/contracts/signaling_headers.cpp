#include "vexo_calling/contracts/signaling_headers.h"

#include <algorithm>

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {
namespace {

bool isTokenCharacter(char16_t c) {
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')) return true;
    return QStringView(u"!#$%&'*+-.^_`|~").contains(QChar(c));
}

QString listText(const QStringList &values) {
    return u'[' + values.join(QStringLiteral(", ")) + u']';
}

}  // namespace

// Only ASCII letters are lower-cased: a letter outside ASCII stays as it is and fails the token rule,
// even one whose lower case would be ASCII (the Kelvin sign, the dotted capital I).
QString SignalingHeaders::normalizeName(const QString &name) {
    QString normalized = contracts_text::trimmed(name);
    for (QChar &c : normalized) {
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return normalized;
}

bool SignalingHeaders::isValidNormalizedName(const QString &normalizedName) {
    return !normalizedName.isEmpty() && std::all_of(normalizedName.begin(), normalizedName.end(),
                                                    [](QChar c) { return isTokenCharacter(c.unicode()); });
}

bool SignalingHeaders::acceptsEntry(const QString &name, const QStringList &values) {
    if (!isValidNormalizedName(normalizeName(name))) return false;
    return std::none_of(values.begin(), values.end(), [](const QString &value) {
        return contracts_text::hasLineBreak(contracts_text::trimmed(value));
    });
}

SignalingHeaders::SignalingHeaders(const std::vector<Entry> &values) {
    // A received INVITE may carry thousands of distinct names, so a repeated name is found by hash,
    // not by a scan of the names kept so far.
    QHash<QString, std::size_t> positions;
    positions.reserve(static_cast<qsizetype>(values.size()));
    values_.reserve(values.size());
    for (const auto &[name, list] : values) {
        const QString normalized = normalizeName(name);
        if (!isValidNormalizedName(normalized)) {
            throw ArgumentError(QStringLiteral("Header name is not a valid signaling token."),
                                QStringLiteral("values"), ArgumentError::quoted(name));
        }
        QStringList trimmedValues;
        trimmedValues.reserve(list.size());
        for (const QString &value : list) trimmedValues.append(contracts_text::trimmed(value));
        if (std::any_of(trimmedValues.begin(), trimmedValues.end(), contracts_text::hasLineBreak)) {
            throw ArgumentError(QStringLiteral("Header values must not contain line breaks."),
                                QStringLiteral("values"), listText(list));
        }
        if (const auto found = positions.constFind(normalized); found != positions.constEnd()) {
            values_[*found].second = std::move(trimmedValues);
        } else {
            positions.insert(normalized, values_.size());
            values_.emplace_back(normalized, std::move(trimmedValues));
        }
    }
}

std::optional<QString> SignalingHeaders::valueOf(const QString &name) const {
    const QStringList values = valuesOf(name);
    if (values.isEmpty()) return std::nullopt;
    return values.front();
}

QStringList SignalingHeaders::valuesOf(const QString &name) const {
    const QString normalized = normalizeName(name);
    for (const auto &[key, list] : values_) {
        if (key == normalized) return list;
    }
    return {};
}

void SignalingHeaders::ensureApplicationOwned(const SignalingHeaders &headers) {
    for (const auto &entry : headers.values_) {
        if (isTransportOwnedHeaderName(entry.first)) {
            throw ArgumentError(
                QStringLiteral("Transport-owned headers cannot be supplied by an application."),
                QStringLiteral("headers"), ArgumentError::quoted(entry.first));
        }
    }
}

bool operator==(const SignalingHeaders &left, const SignalingHeaders &right) {
    if (left.values_.size() != right.values_.size()) return false;
    QHash<QString, const QStringList *> rightLists;
    rightLists.reserve(static_cast<qsizetype>(right.values_.size()));
    for (const auto &[name, list] : right.values_) rightLists.insert(name, &list);
    for (const auto &[name, list] : left.values_) {
        const QStringList *other = rightLists.value(name);
        if (!other || *other != list) return false;
    }
    return true;
}

bool isTransportOwnedHeaderName(const QString &normalizedName) {
    static const QStringList names = {
        QStringLiteral("allow"),
        QStringLiteral("allow-events"),
        QStringLiteral("authorization"),
        QStringLiteral("call-id"),
        QStringLiteral("contact"),
        QStringLiteral("content-length"),
        QStringLiteral("content-type"),
        QStringLiteral("cseq"),
        QStringLiteral("event"),
        QStringLiteral("expires"),
        QStringLiteral("from"),
        QStringLiteral("max-forwards"),
        QStringLiteral("proxy-authorization"),
        QStringLiteral("record-route"),
        QStringLiteral("refer-to"),
        QStringLiteral("referred-by"),
        QStringLiteral("route"),
        QStringLiteral("subscription-state"),
        QStringLiteral("supported"),
        QStringLiteral("to"),
        QStringLiteral("user-agent"),
        QStringLiteral("via"),
    };
    return names.contains(normalizedName);
}

size_t qHash(const SignalingHeaders &headers, size_t seed) noexcept {
    std::vector<const SignalingHeaders::Entry *> sorted;
    sorted.reserve(headers.values().size());
    for (const auto &entry : headers.values()) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
    size_t hash = seed;
    for (const auto *entry : sorted)
        hash = qHashMulti(hash, entry->first, qHashRange(entry->second.begin(), entry->second.end()));
    return hash;
}

}  // namespace vexo
