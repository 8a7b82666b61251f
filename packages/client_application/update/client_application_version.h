#pragma once

// ClientApplicationVersion: the installed package's version in the two forms the program uses:
// `display` for the user (1.4.2.37, 1.4.2.37 beta) and `semantic` for the update policy
// (1.4.2+37, 1.4.2-beta.37). A build number counts only when it is neither empty nor "0"; every
// input is trimmed first.
//
//     const auto version = ClientApplicationVersion::of("1.4.2", "37", "beta");
//     version.display();    // "1.4.2.37 beta"
//     version.semantic();   // "1.4.2-beta.37"
//
// Values are immutable and may be copied to any thread.

#include <QString>

namespace vexo {

class ClientApplicationVersion {
public:
    ClientApplicationVersion(QString display, QString semantic)
        : display_(std::move(display)), semantic_(std::move(semantic)) {}

    static ClientApplicationVersion of(const QString &packageVersion, const QString &buildNumber,
                                       const QString &preReleaseLabel);

    const QString &display() const { return display_; }
    const QString &semantic() const { return semantic_; }

    friend bool operator==(const ClientApplicationVersion &, const ClientApplicationVersion &) = default;

private:
    QString display_;
    QString semantic_;
};

// The trimmed build number when it counts, else the empty text.
QString countedBuildNumber(const QString &buildNumber);

}  // namespace vexo
