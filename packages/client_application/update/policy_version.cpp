#include "client_application/update/policy_version.h"

#include <QRegularExpression>
#include <limits>

namespace vexo {
namespace {

// A number without leading zeros; "0" itself is one.
bool isNumber(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return text.size() == 1 || text.front() != QLatin1Char('0');
}

std::optional<std::uint64_t> numberOf(const QString &text) {
    if (!isNumber(text)) return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

bool isIdentifier(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const bool alphanumeric = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                  (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                  (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-');
        if (!alphanumeric) return false;
    }
    return true;
}

bool isDigits(const QString &text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return !text.isEmpty();
}

// Pre-release identifiers: numeric ones without leading zeros.
bool arePreReleaseIdentifiers(const QStringList &identifiers) {
    for (const QString &identifier : identifiers) {
        if (!isIdentifier(identifier)) return false;
        if (isDigits(identifier) && !isNumber(identifier)) return false;
    }
    return true;
}

bool areBuildIdentifiers(const QStringList &identifiers) {
    for (const QString &identifier : identifiers) {
        if (!isIdentifier(identifier)) return false;
    }
    return true;
}

// major.minor.patch into the version; false when it is not three numbers.
bool readCore(const QString &text, PolicyVersion &version) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3) return false;
    const auto major = numberOf(parts[0]);
    const auto minor = numberOf(parts[1]);
    const auto patch = numberOf(parts[2]);
    if (!major || !minor || !patch) return false;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return true;
}

// a.b.c.d or a.b.c+d. Outer none: not of that form; inner none: of that form with a build number
// beyond a signed 64-bit integer.
std::optional<std::optional<PolicyVersion>> readFourNumbers(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+\\.[0-9]+\\.[0-9]+)[.+]([0-9]+)$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    PolicyVersion version;
    const QString build = match.captured(2);
    if (!readCore(match.captured(1), version) || !isNumber(build)) return std::nullopt;
    const auto number = numberOf(build);
    if (!number || *number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::optional<PolicyVersion>();
    }
    version.build = *number;
    return std::optional<PolicyVersion>(version);
}

std::optional<PolicyVersion> readSemantic(const QString &text) {
    QString rest = text;
    QStringList build;
    if (const auto plus = rest.indexOf(QLatin1Char('+')); plus >= 0) {
        build = rest.mid(plus + 1).split(QLatin1Char('.'));
        rest.truncate(plus);
        if (!areBuildIdentifiers(build)) return std::nullopt;
    }
    QStringList preRelease;
    if (const auto dash = rest.indexOf(QLatin1Char('-')); dash >= 0) {
        preRelease = rest.mid(dash + 1).split(QLatin1Char('.'));
        rest.truncate(dash);
        if (!arePreReleaseIdentifiers(preRelease)) return std::nullopt;
    }
    PolicyVersion version;
    if (!readCore(rest, version)) return std::nullopt;
    // Without a pre-release the build would be the only thing telling two versions apart, and
    // semantic-version precedence ignores it; with one it is kept as further identifiers.
    if (!preRelease.isEmpty()) preRelease += build;
    version.preRelease = preRelease;
    return version;
}

int compareNumbers(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareIdentifiers(const QString &a, const QString &b) {
    const bool aNumeric = isDigits(a);
    const bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric) {
        // Without leading zeros a longer number is the larger one, which orders numbers beyond 64
        // bits too.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (aNumeric) return -1;
    if (bNumeric) return 1;
    const int byText = QString::compare(a, b, Qt::CaseSensitive);
    return byText < 0 ? -1 : (byText > 0 ? 1 : 0);
}

int comparePreReleases(const QStringList &a, const QStringList &b) {
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if (const int result = compareIdentifiers(a[i], b[i]); result != 0) return result;
    }
    return compareNumbers(static_cast<std::uint64_t>(a.size()), static_cast<std::uint64_t>(b.size()));
}

}  // namespace

std::optional<PolicyVersion> parsePolicyVersion(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (auto fourNumbers = readFourNumbers(trimmed)) return *fourNumbers;
    return readSemantic(trimmed);
}

int comparePolicyVersions(const PolicyVersion &a, const PolicyVersion &b) {
    if (const int result = compareNumbers(a.major, b.major); result != 0) return result;
    if (const int result = compareNumbers(a.minor, b.minor); result != 0) return result;
    if (const int result = compareNumbers(a.patch, b.patch); result != 0) return result;
    if (const int result = comparePreReleases(a.preRelease, b.preRelease); result != 0) return result;
    if (!b.build) return 0;
    return compareNumbers(a.build.value_or(0), *b.build);
}

}  // namespace vexo
