#include "client_application/views/client_auth_footer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <stdexcept>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Answers when told, with values or an error.
class HeldPackageInformation : public PackageInformation {
public:
    async::Future<PackageInformationValues> read() override {
        ++reads;
        return completer.future();
    }
    async::Completer<PackageInformationValues> completer;
    int reads = 0;
};

TEST(ClientAuthFooter, TheVersionLabelJoinsVersionAndACountedBuild) {
    struct Case {
        const char *version;
        const char *build;
        const char *expected;
    };
    for (const Case &c : std::initializer_list<Case>{{"2.4.1", "17", "Версия 2.4.1+17"},
                                                     {" 2.4.1 ", "0", "Версия 2.4.1"},
                                                     {"2.4.1", " ", "Версия 2.4.1"},
                                                     {"", "17", "Версия 17"},
                                                     {" ", "", "Версия unknown"}}) {
        EXPECT_EQ(signInVersionLabel({s(c.version), s(c.build)}), s(c.expected))
            << c.version << "|" << c.build;
    }
}

TEST(ClientAuthFooter, ABlankRootLabelIsReadOnceFromThePackageAndShowsDotsUntilThen) {
    async::FakeScheduler scheduler;
    HeldPackageInformation package;
    VexoThemeScope scope(VexoThemeData::defaultLight(),
                         new ClientAuthFooter({.versionText = s("  "), .packageInformation = &package}));
    auto *label = scope.findChild<QLabel *>(s("client-auth-version"));
    ASSERT_NE(label, nullptr);
    scheduler.runUntilIdle();
    EXPECT_EQ(label->text(), s("Версия ..."));
    package.completer.complete(PackageInformationValues{s("2.4.1"), s("0")});
    scheduler.runUntilIdle();
    EXPECT_EQ(label->text(), s("Версия 2.4.1"));
    EXPECT_EQ(package.reads, 1);
}

TEST(ClientAuthFooter, AnUnreadablePackageReadsUnknownAndTheRootsTextWinsWhenGiven) {
    async::FakeScheduler scheduler;
    HeldPackageInformation package;
    VexoThemeScope scope(VexoThemeData::defaultLight(),
                         new ClientAuthFooter({.packageInformation = &package}));
    package.completer.completeError(std::make_exception_ptr(std::runtime_error("no package")));
    scheduler.runUntilIdle();
    EXPECT_EQ(scope.findChild<QLabel *>(s("client-auth-version"))->text(), s("Версия unknown"));

    HeldPackageInformation unused;
    VexoThemeScope root(VexoThemeData::defaultLight(), new ClientAuthFooter({.versionText = s("Версия 3.0.0"),
                                                                             .packageInformation = &unused}));
    scheduler.runUntilIdle();
    EXPECT_EQ(root.findChild<QLabel *>(s("client-auth-version"))->text(), s("Версия 3.0.0"));
    EXPECT_EQ(unused.reads, 0);
}

}  // namespace
}  // namespace vexo
