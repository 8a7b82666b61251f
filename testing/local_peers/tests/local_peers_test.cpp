#include "testing/local_peers/local_peers.h"

#include <gtest/gtest.h>

#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/settings/client_settings.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"

namespace vexo::testing {
namespace {

using namespace Qt::Literals::StringLiterals;
using Json = nlohmann::ordered_json;

TEST(LocalPeersSettings, PointsTheSourceAtTheServerAndKeepsEveryOtherKey) {
    const QString earlier =
        uR"({"layout":2,"appearance":{"theme":"dark"},
        "network":{"source":{"kind":"local","path":"/tmp/x.json"},"debug_mode":true},"custom":[1]})"_s;
    const Json written =
        Json::parse(localPeersSettingsText(earlier, u"http://127.0.0.1:4100"_s).toStdString());
    EXPECT_EQ(written["appearance"]["theme"], "dark");
    EXPECT_EQ(written["network"]["debug_mode"], true);
    EXPECT_EQ(written["custom"], Json::array({1}));

    const auto settings = ClientSettings::fromJson(written);
    ASSERT_NE(settings.network().source.remote(), nullptr) << written.dump();
    EXPECT_EQ(resolveConfigurationDocumentUrl(settings.network().source.remote()->url()),
              QUrl(u"http://127.0.0.1:4100/settings.json"_s));
}

TEST(LocalPeersSettings, StartsFromNothingWhenThereIsNoUsableFile) {
    for (const QString &existing : {u""_s, u"not json"_s, u"[1,2]"_s}) {
        SCOPED_TRACE(existing.toStdString());
        const auto settings = ClientSettings::fromJson(
            Json::parse(localPeersSettingsText(existing, u"http://127.0.0.1:4100"_s).toStdString()));
        EXPECT_NE(settings.network().source.remote(), nullptr);
    }
}

TEST(LocalPeersSettings, LiesInTheInstallationFolderOfTheProgramUnderTheDataFolder) {
    const QString path = localPeersSettingsPath(u"/home/u/data"_s, u"/opt/vexo/vexo"_s);
    EXPECT_TRUE(path.startsWith(u"/home/u/data/com.kordel.rivezeziza.next/installations/"_s))
        << path.toStdString();
    EXPECT_TRUE(path.endsWith(u"/client_settings.json"_s));
    EXPECT_NE(path, localPeersSettingsPath(u"/home/u/data"_s, u"/opt/other/vexo"_s));
}

TEST(LocalPeersConfiguration, IsARuntimeConfigurationTheProgramReads) {
    const auto configuration = ClientRuntimeConfiguration::fromJson(localPeersConfigurationDocument(
        u"http://127.0.0.1:4100"_s, u"ws://127.0.0.1:5066"_s, u"127.0.0.1"_s));
    EXPECT_EQ(configuration.schemaVersion(), 2);
    EXPECT_EQ(configuration.revision(), 1);
    EXPECT_EQ(configuration.apiUri(), QUrl(u"http://127.0.0.1:4100"_s));
    EXPECT_EQ(configuration.sipUri(), QUrl(u"ws://127.0.0.1:5066"_s));
    EXPECT_EQ(configuration.domain(), u"127.0.0.1"_s);
}

}  // namespace
}  // namespace vexo::testing
