#include "client_application/update/client_update_prompt.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(ClientUpdatePrompt, TheUpdaterVersionHasFourNumbersEachWithinSixteenBitsAndNotStartingWithZero) {
    struct Case {
        const char *target;
        std::optional<QString> expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"2.4.1", s("2.4.1.0")},
             {" 2.4.1+17 ", s("2.4.1.17")},
             {"2.4.1.9", s("2.4.1.9")},
             {"65535.0.65535.65535", s("65535.0.65535.65535")},
             {"0.9.1", std::nullopt},
             {"2.70000.0", std::nullopt},
             {"2.65536.0", std::nullopt},
             {"2.4", std::nullopt},
             {"2.4.1.2.3", std::nullopt},
             {"2.04.1", std::nullopt},
             {"2.4.1-beta", std::nullopt},
             {"2.4.1+", std::nullopt},
             {"2.4.1.99999999999999999999", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(toUpdaterVersion(s(c.target)), c.expected);
    }
    EXPECT_EQ(toUpdaterVersion(std::nullopt), std::nullopt);
}

TEST(ClientUpdatePrompt, TheLinkPrefersTheAppInstallerManifestWhoseSuffixIsReadInAnyCase) {
    const QUrl page(s("https://updates.example/vexo/"));
    const QUrl manifest(s("https://updates.example/Vexo.AppInstaller"));
    EXPECT_EQ(clientUpdateLink({.downloadUrl = page, .appInstallerUrl = manifest}), manifest);
    EXPECT_EQ(clientUpdateLink({.downloadUrl = page}), page);
    EXPECT_EQ(clientUpdateLink({}), std::nullopt);
    EXPECT_TRUE(isAppInstallerLink(manifest));
    EXPECT_FALSE(isAppInstallerLink(page));
    EXPECT_FALSE(isAppInstallerLink(QUrl(s("https://updates.example/get?file=vexo.appinstaller"))));
}

TEST(ClientUpdatePrompt, TheVersionLineNamesTheTargetOrSaysABlockHasNone) {
    using Kind = ClientUpdateDecisionKind;
    EXPECT_EQ(clientUpdateVersionLine(
                  {.kind = Kind::recommend, .currentVersion = s("2.4.0"), .targetVersion = s("2.5.0")}),
              s("Текущая версия: 2.4.0 · Доступная версия: 2.5.0"));
    EXPECT_EQ(
        clientUpdateVersionLine({.kind = Kind::block, .currentVersion = s("2.4.0"), .targetVersion = s(" ")}),
        s("Текущая версия: 2.4.0\nВерсия для перехода не назначена."));
    EXPECT_EQ(clientUpdateVersionLine({.kind = Kind::recommend, .currentVersion = s("2.4.0")}),
              s("Текущая версия: 2.4.0"));
    EXPECT_EQ(clientUpdateActionWord({.rollback = true}), s("Откатить"));
    EXPECT_EQ(clientUpdateActionWord({}), s("Обновить"));
}

TEST(ClientUpdatePrompt, OnTheSignInViewAForcedSupervisorUpdateBeatsAnOperatorRecommendation) {
    const ClientUpdateConfiguration configuration{
        .workspaces = {{ClientUpdateWorkspace::operator_, {.latestRelevantVersion = s("2.5.0")}},
                       {ClientUpdateWorkspace::supervisor,
                        {.forceUpdate = true, .latestRelevantVersion = s("2.6.0")}}},
        .information = {.downloadUrl = QUrl(s("https://updates.example/vexo/"))}};
    const auto decision =
        signInUpdateDecision(configuration, ClientApplicationVersion::of(s("2.4.0"), {}, {}));
    ASSERT_TRUE(decision);
    EXPECT_EQ(decision->reason, ClientUpdateDecisionReason::forceUpdate);
    EXPECT_EQ(decision->targetVersion, s("2.6.0"));

    const ClientUpdateConfiguration current{
        .workspaces = {{ClientUpdateWorkspace::reports, {.latestRelevantVersion = s("2.4.0")}}}};
    EXPECT_EQ(signInUpdateDecision(current, ClientApplicationVersion::of(s("2.4.0"), {}, {})), std::nullopt);
}

}  // namespace
}  // namespace vexo
