#pragma once

// The version texts of the update policy: the installed package's semantic text and the policy's
// latest, minimum and blocked entries. A text reads either as four numbers (a.b.c.d or a.b.c+d,
// the fourth being the build number) or as a semantic version; a semantic version's build part is
// folded into its pre-release when it has one and dropped when it has none, so every version
// orders by semantic-version precedence alone and only the four-number form carries a build.
//
//     parsePolicyVersion("2.4.1.17");          // 2.4.1, build 17
//     parsePolicyVersion("2.4.1-beta+17");     // 2.4.1-beta.17, no build
//     parsePolicyVersion("dev");               // none; the reader never throws
//     comparePolicyVersions(a, b) < 0;         // a below b
//
// The comparison is deliberately asymmetric: a build on the right-hand side is a strict bound, one
// only on the left is ignored, so 2.4.1+17 equals an entry 2.4.1 while 2.4.1 is below 2.4.1+17.
// Values are immutable and may be copied to any thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vexo {

struct PolicyVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // The pre-release identifiers; empty for a release.
    QStringList preRelease = {};
    std::optional<std::uint64_t> build = std::nullopt;

    friend bool operator==(const PolicyVersion &, const PolicyVersion &) = default;
};

std::optional<PolicyVersion> parsePolicyVersion(const std::optional<QString> &text);

// Negative, zero or positive.
int comparePolicyVersions(const PolicyVersion &a, const PolicyVersion &b);

}  // namespace vexo
