#include "apps/vexo/settings/client_settings_draft.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "client_application/settings_storage/json_file_client_settings_storage.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;

const QString remoteAddress = u"https://config.example.test/"_s;

ClientAppliedConfigurationSnapshot snapshotOf(const ClientConfigurationSource &source) {
    return ClientAppliedConfigurationSnapshot(source, 1, 7, DateTime::fromMicrosecondsSinceEpoch(0),
                                              nlohmann::ordered_json::object());
}

// The settings repository over a JSON file in a folder of the test's own, loaded with `stored`.
class ClientSettingsDraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        path_ = folder_.filePath(u"client_settings.json"_s);
    }

    StoredClientSettingsRepository &open(const ClientSettings &stored) {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored.copyWith({}).toJsonText().toUtf8());
        file.close();
        repository_ = std::make_unique<StoredClientSettingsRepository>(
            std::make_shared<JsonFileClientSettingsStorage>(path_),
            [this](const ClientFailure &failure) { repositoryFailures_.push_back(failure.code()); },
            [] { return u"WVEXO-ABCDEFGHJK"_s; });
        auto loaded = repository_->load();
        scheduler_.runUntilIdle();
        EXPECT_TRUE(loaded.hasValue());
        writtenAtOpening_ = fileText();
        return *repository_;
    }

    std::optional<ClientSettings> save(const ClientSettings &draft, ClientSettingsSourceInput input) {
        auto saved = saveClientSettingsDraft(
            *repository_, draft, std::move(input),
            [this](ClientSettings settings) {
                applied_.push_back(settings);
                return async::Future<ClientSettings>::completed(
                    settings.copyWith({.network = settings.network().copyWith({.debugMode = true})}));
            },
            [this](const ClientFailure &failure) { failures_.push_back(failure); });
        scheduler_.runUntilIdle();
        EXPECT_TRUE(saved.hasValue());
        return saved.value();
    }

    QString fileText() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }
    // Stored: what the file holds as settings.
    ClientSettings fileSettings() const {
        return ClientSettings::fromJson(nlohmann::ordered_json::parse(fileText().toStdString()));
    }

    async::FakeScheduler scheduler_;
    QTemporaryDir folder_;
    QString path_;
    QString writtenAtOpening_;
    std::unique_ptr<StoredClientSettingsRepository> repository_;
    std::vector<ClientSettings> applied_;
    std::vector<ClientFailure> failures_;
    std::vector<QString> repositoryFailures_;
};

TEST_F(ClientSettingsDraftTest, ASaveWithoutAChangeStoresWithoutApplying) {
    const ClientConfigurationSource remote = ClientRemoteConfigurationSource::fromText(remoteAddress);
    auto &repository =
        open(ClientSettings().copyWith({.network = ClientNetworkSettings{}.copyWith({.source = remote}),
                                        .appliedConfiguration = snapshotOf(remote)}));
    const ClientSettings draft = repository.settings().value();
    // Another write meanwhile, so that the save is seen in the file.
    QFile::remove(path_);

    const auto saved = save(draft, {.localSelected = false, .urlText = remoteAddress});
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(applied_.empty());
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(*saved, draft);
    EXPECT_EQ(fileSettings(), draft);
    EXPECT_TRUE(fileSettings().appliedConfiguration().has_value());
}

TEST_F(ClientSettingsDraftTest, ANewSourceIsAppliedWithoutTheSnapshotAndWhatApplyingGivesIsStored) {
    const ClientConfigurationSource remote = ClientRemoteConfigurationSource::fromText(remoteAddress);
    auto &repository =
        open(ClientSettings().copyWith({.network = ClientNetworkSettings{}.copyWith({.source = remote}),
                                        .appliedConfiguration = snapshotOf(remote)}));
    const ClientSettings draft = repository.settings().value();

    const auto saved = save(draft, {.localSelected = true, .localPathText = u" /etc/vexo/client.json "_s});
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(applied_.size(), 1U);
    EXPECT_FALSE(applied_[0].appliedConfiguration().has_value());
    ASSERT_NE(applied_[0].network().source.local(), nullptr);
    EXPECT_EQ(applied_[0].network().source.local()->path(), u"/etc/vexo/client.json"_s);
    EXPECT_EQ(applied_[0].network().source.local()->displayName(), u"client.json"_s);
    // What onSave gave back, not what it was given.
    EXPECT_TRUE(saved->network().debugMode);
    EXPECT_EQ(fileSettings(), *saved);
}

TEST_F(ClientSettingsDraftTest, AnEmptyBoxOfTheModeFailsTheSaveAndStoresNothing) {
    struct Case {
        const char *name;
        ClientSettingsSourceInput input;
    };
    const Case cases[] = {
        {"URL mode with an empty box, though the placeholder shows the default", {.localSelected = false}},
        {"URL mode with no HTTP(S) address",
         {.localSelected = false, .urlText = u"ftp://config.example.test"_s}},
        {"local mode with an empty path", {.localSelected = true, .urlText = remoteAddress}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures_.clear();
        applied_.clear();
        auto &repository = open(ClientSettings());
        const ClientSettings draft = repository.settings().value().copyWith(
            {.appearance = ClientAppearanceSettings{ClientThemePreference::dark}});
        EXPECT_EQ(save(draft, c.input), std::nullopt);
        ASSERT_EQ(failures_.size(), 1U);
        EXPECT_EQ(failures_[0].code(), u"settings.apply_failed"_s);
        EXPECT_EQ(failures_[0].source(), ClientFailureSource::settings);
        EXPECT_EQ(failures_[0].message(), u"Не удалось применить настройки."_s);
        EXPECT_EQ(failures_[0].operation(), u"settings.apply"_s);
        EXPECT_TRUE(failures_[0].error().has_value());
        EXPECT_TRUE(applied_.empty());
        EXPECT_EQ(fileText(), writtenAtOpening_);
    }
}

TEST_F(ClientSettingsDraftTest, SwitchingTheModePutsTheBoxIntoTheDraftOrKeepsTheSource) {
    const ClientConfigurationSource local = ClientLocalFileConfigurationSource(u"/srv/a.json"_s);
    const ClientSettings draft =
        ClientSettings().copyWith({.network = ClientNetworkSettings{}.copyWith({.source = local})});
    struct Case {
        const char *name;
        ClientSettings switched;
        ClientConfigurationSource expected;
    };
    const Case cases[] = {
        {"URL with an empty box: the default address", withRemoteSourceSelected(draft, u"  "_s),
         ClientRemoteConfigurationSource::fromText(defaultRemoteConfigurationAddress())},
        {"URL with an address", withRemoteSourceSelected(draft, u" https://b.example.test/ "_s),
         ClientRemoteConfigurationSource::fromText(u"https://b.example.test/"_s)},
        {"URL with no HTTP(S) address: kept", withRemoteSourceSelected(draft, u"mailto:x@y"_s), local},
        {"local with an empty box: kept", withLocalSourceSelected(draft, u" "_s), local},
        {"local with a path", withLocalSourceSelected(draft, u"C:\\Cfg\\b.json"_s),
         ClientLocalFileConfigurationSource(u"C:\\Cfg\\b.json"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.switched.network().source, c.expected);
        EXPECT_EQ(c.switched.copyWith({.network = draft.network()}), draft);
    }
    EXPECT_FALSE(defaultRemoteConfigurationAddress().isEmpty());
}

}  // namespace
}  // namespace vexo
