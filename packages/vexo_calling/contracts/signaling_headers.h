#pragma once

// SIP headers that the application attaches to, or reads from, an INVITE or a MESSAGE: a validated,
// immutable map from lower-cased header name to the list of its values, in the order in which the
// names first occurred. Built the same way on both sides of the worker boundary, so the rules hold
// everywhere. Equality ignores the order of the names but not the order of a name's values.
//
//     SignalingHeaders headers({{"X-Queue", {" sales "}}});
//     headers.valueOf("x-queue");                          // "sales"
//     SignalingHeaders::ensureApplicationOwned(headers);  // ArgumentError for "Via", "Call-ID", ...

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace vexo {

class SignalingHeaders {
public:
    using Entry = std::pair<QString, QStringList>;

    SignalingHeaders() = default;
    // Names are trimmed and lower-cased and must be SIP tokens; values are trimmed and must be single
    // lines. A name given twice keeps its first place and the later list. Throws ArgumentError
    // (values): "Header name is not a valid signaling token." or "Header values must not contain
    // line breaks.".
    explicit SignalingHeaders(const std::vector<Entry> &values);
    SignalingHeaders(std::initializer_list<Entry> values) : SignalingHeaders(std::vector<Entry>(values)) {}

    const std::vector<Entry> &values() const { return values_; }
    bool isEmpty() const { return values_.empty(); }

    // First value of the header (name trimmed and lower-cased), absent when missing or without values.
    std::optional<QString> valueOf(const QString &name) const;
    // The header's values, or an empty list.
    QStringList valuesOf(const QString &name) const;

    // Throws ArgumentError (headers): "Transport-owned headers cannot be supplied by an application."
    // with the first transport-owned name as its value.
    static void ensureApplicationOwned(const SignalingHeaders &headers);

    // The rules of the constructor, for builders that skip an entry instead of failing.
    static QString normalizeName(const QString &name);
    static bool isValidNormalizedName(const QString &normalizedName);
    static bool acceptsEntry(const QString &name, const QStringList &values);

    friend bool operator==(const SignalingHeaders &left, const SignalingHeaders &right);

private:
    std::vector<Entry> values_;
};

// The 22 names the SIP stack writes itself (compared with the normalised name).
bool isTransportOwnedHeaderName(const QString &normalizedName);

size_t qHash(const SignalingHeaders &headers, size_t seed = 0) noexcept;

}  // namespace vexo
