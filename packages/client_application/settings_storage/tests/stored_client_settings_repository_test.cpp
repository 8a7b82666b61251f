#include "client_application/settings_storage/stored_client_settings_repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <nlohmann/json.hpp>

#include "client_application/settings_storage/desktop_client_settings_storage.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;

const QString newAgentId = u"WVEXO-NEWNEWNEWN"_s;

// Text in memory; writes complete when the test says, or fail when told to.
class MemoryStorage : public ClientSettingsStorage {
public:
    async::Future<std::optional<QString>> read() override {
        if (holdReads) return heldRead.emplace().future();
        return async::Future<std::optional<QString>>::completed(text);
    }
    async::Future<void> write(QString next) override {
        ++writes;
        if (failWrites)
            return async::Future<void>::failed(std::make_exception_ptr(StateError(u"disk full"_s)));
        if (!holdWrites) {
            text = next;
            return async::Future<void>::completed();
        }
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        async::Completer<void> completer;
        held.push_back({completer, next});
        return completer.future();
    }
    QString path() const override { return u"/memory/client_settings.json"_s; }

    void completeHeld() {
        auto [completer, next] = held.front();
        held.pop_front();
        --inFlight;
        text = next;
        completer.complete();
    }

    std::optional<QString> text;
    bool failWrites = false;
    bool holdWrites = false;
    bool holdReads = false;
    std::optional<async::Completer<std::optional<QString>>> heldRead;
    int writes = 0;
    int inFlight = 0;
    int maxInFlight = 0;
    std::deque<std::pair<async::Completer<void>, QString>> held;
};

ClientSettings withAgentId(const QString &id, ClientThemePreference theme = ClientThemePreference::light) {
    return ClientSettings().copyWith({.appearance = ClientAppearanceSettings{theme},
                                      .managerAgent = ClientManagerAgentPreferences{.agentId = id}});
}

class StoredClientSettingsRepositoryTest : public ::testing::Test {
protected:
    StoredClientSettingsRepository &repository(std::shared_ptr<ClientSettingsStorage> storage = {}) {
        repository_ = std::make_unique<StoredClientSettingsRepository>(
            storage ? storage : storage_,
            [this](const ClientFailure &failure) { failures_.push_back(failure); },
            [] { return newAgentId; });
        return *repository_;
    }
    template <class T>
    async::Future<T> run(async::Future<T> future) {
        scheduler_.runUntilIdle();
        return future;
    }
    QStringList failureCodes() const {
        QStringList codes;
        for (const auto &failure : failures_) codes.append(failure.code());
        return codes;
    }

    async::FakeScheduler scheduler_;
    std::shared_ptr<MemoryStorage> storage_ = std::make_shared<MemoryStorage>();
    std::vector<ClientFailure> failures_;
    std::unique_ptr<StoredClientSettingsRepository> repository_;
};

TEST_F(StoredClientSettingsRepositoryTest, ARootThatIsNoObjectLoadsTheDefaultsAndReportsIt) {
    storage_->text = u"[1, 2]"_s;
    auto loaded = run(repository().load());
    ASSERT_THAT(loaded, Completes());
    EXPECT_EQ(loaded.value(), withAgentId(newAgentId));
    ASSERT_EQ(failureCodes(), QStringList{u"settings.load_failed"_s});
    EXPECT_EQ(failures_[0].source(), ClientFailureSource::settings);
    EXPECT_EQ(failures_[0].message(),
              u"Не удалось загрузить настройки. Использованы значения по умолчанию."_s);
    EXPECT_EQ(failures_[0].operation(), u"settings.load"_s);
    EXPECT_EQ(failures_[0].error(), u"FormatException: Settings root must be an object."_s);
    // The new identifier is kept at once.
    EXPECT_EQ(storage_->text, withAgentId(newAgentId).toJsonText());
}

TEST_F(StoredClientSettingsRepositoryTest, AUsableStoredIdentifierIsLoadedWithoutAWrite) {
    storage_->text = withAgentId(u"WVEXO-ABCDEFGHJK"_s, ClientThemePreference::dark).toJsonText();
    auto &settings = repository();
    EXPECT_EQ(run(settings.load()).value(), withAgentId(u"WVEXO-ABCDEFGHJK"_s, ClientThemePreference::dark));
    EXPECT_EQ(settings.settings().value().appearance().theme, ClientThemePreference::dark);
    EXPECT_EQ(storage_->writes, 0);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(StoredClientSettingsRepositoryTest, AFailedIdentifierSaveIsReportedAndTheLoadStillSucceeds) {
    storage_->failWrites = true;
    auto loaded = run(repository().load());
    ASSERT_THAT(loaded, Completes());
    EXPECT_EQ(loaded.value().managerAgent().agentId, newAgentId);
    ASSERT_EQ(failureCodes(), QStringList{u"settings.agent_id_save_failed"_s});
    EXPECT_EQ(failures_[0].message(), u"Не удалось сохранить идентификатор Manager Agent."_s);
    EXPECT_EQ(failures_[0].operation(), u"settings.agent_id.save"_s);
}

TEST_F(StoredClientSettingsRepositoryTest, AnEqualSaveWritesButNotifiesNobody) {
    storage_->text = withAgentId(u"WVEXO-ABCDEFGHJK"_s).toJsonText();
    auto &settings = repository();
    ASSERT_THAT(run(settings.load()), Completes());
    std::vector<ClientSettings> heard;
    auto subscription =
        settings.settings().changes().listen([&](const ClientSettings &s) { heard.push_back(s); });
    scheduler_.runUntilIdle();
    heard.clear();
    EXPECT_THAT(run(settings.save(withAgentId(u"WVEXO-ABCDEFGHJK"_s))), Completes());
    EXPECT_EQ(storage_->writes, 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_THAT(run(settings.save(withAgentId(u"MVEXO-ABCDEFGHJK"_s, ClientThemePreference::dark))),
                Completes());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], withAgentId(u"WVEXO-ABCDEFGHJK"_s, ClientThemePreference::dark));
}

TEST_F(StoredClientSettingsRepositoryTest, OverlappingSavesRunOneAfterAnotherAndTheLastIsKept) {
    auto &settings = repository();
    storage_->holdWrites = true;
    auto first = settings.save(withAgentId(newAgentId, ClientThemePreference::dark));
    auto second = settings.save(withAgentId(newAgentId, ClientThemePreference::light));
    scheduler_.runUntilIdle();
    EXPECT_EQ(storage_->inFlight, 1);
    storage_->completeHeld();
    scheduler_.runUntilIdle();
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, IsPending());
    storage_->completeHeld();
    scheduler_.runUntilIdle();
    EXPECT_THAT(second, Completes());
    EXPECT_EQ(storage_->maxInFlight, 1);
    EXPECT_EQ(storage_->text, withAgentId(newAgentId).toJsonText());
    EXPECT_EQ(settings.settings().value(), withAgentId(newAgentId));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(StoredClientSettingsRepositoryTest, AFailedSaveIsReportedRaisedAndLeavesTheSettingsCurrent) {
    auto &settings = repository();
    storage_->failWrites = true;
    EXPECT_THAT(run(settings.save(withAgentId(newAgentId, ClientThemePreference::dark))),
                FailsWith<StateError>("disk full"));
    EXPECT_EQ(failureCodes(), QStringList{u"settings.save_failed"_s});
    EXPECT_EQ(failures_[0].message(), u"Не удалось сохранить настройки."_s);
    EXPECT_EQ(settings.settings().value(), ClientSettings());
}

TEST_F(StoredClientSettingsRepositoryTest, ADisposedRepositoryRefusesBothOperations) {
    auto &settings = repository();
    settings.dispose();
    settings.dispose();
    EXPECT_THAT(run(settings.load()), FailsWith<StateError>("ClientSettingsRepository is disposed."));
    EXPECT_THAT(run(settings.save(ClientSettings())),
                FailsWith<StateError>("ClientSettingsRepository is disposed."));
    EXPECT_EQ(storage_->writes, 0);
}

TEST_F(StoredClientSettingsRepositoryTest, WaitsThatOutliveTheRepositoryTouchNothingOfIt) {
    // Two saves, the first one writing: the repository goes, then the write ends.
    storage_->holdWrites = true;
    auto first = repository().save(withAgentId(newAgentId, ClientThemePreference::dark));
    auto second = repository_->save(withAgentId(newAgentId, ClientThemePreference::light));
    scheduler_.runUntilIdle();
    ASSERT_EQ(storage_->inFlight, 1);
    repository_.reset();
    storage_->completeHeld();
    scheduler_.runUntilIdle();
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, FailsWith<StateError>("ClientSettingsRepository is disposed."));
    EXPECT_EQ(storage_->writes, 1) << "the queued save did not run";

    // A load whose read ends after the repository has gone.
    storage_->holdReads = true;
    auto loaded = repository().load();
    scheduler_.runUntilIdle();
    ASSERT_TRUE(storage_->heldRead);
    repository_.reset();
    storage_->heldRead->complete(std::nullopt);
    scheduler_.runUntilIdle();
    EXPECT_THAT(loaded, FailsWith<StateError>("ClientSettingsRepository is disposed."));
    EXPECT_EQ(storage_->writes, 1) << "no identifier was saved for a repository that is gone";
    EXPECT_TRUE(failures_.empty());
}

class StoredClientSettingsOnDiskTest : public StoredClientSettingsRepositoryTest {
protected:
    QString at(const QString &relative) const { return QDir(root_.path()).filePath(relative); }
    static void put(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir root_;
};

TEST_F(StoredClientSettingsOnDiskTest, ALegacyFileIsMigratedWithoutItsSourceIdentifierOrSnapshot) {
    const auto paths = DesktopClientSettingsPaths::compute(
        at(u"support"_s), at(u"program/vexo"_s), u"client_settings.json"_s, DesktopPathStyle::posix);
    const nlohmann::ordered_json document = {
        {"schemaVersion", 2},
        {"server",
         {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}}};
    const ClientConfigurationSource local(ClientLocalFileConfigurationSource(u"/etc/vexo/client.json"_s));
    const auto legacy = ClientSettings().copyWith(
        {.network = ClientNetworkSettings{.source = local, .debugMode = true},
         .appearance = ClientAppearanceSettings{ClientThemePreference::dark},
         .managerAgent = ClientManagerAgentPreferences{.agentId = u"WVEXO-ABCDEFGHJK"_s},
         .appliedConfiguration = ClientAppliedConfigurationSnapshot::capture(
             document, ClientRuntimeConfiguration::fromJson(document), local, DateTime::utc(2024, 1, 2))});
    put(paths.legacyPath, legacy.toJsonText().toUtf8());

    auto storage = std::make_shared<DesktopClientSettingsStorage>(paths, false);
    auto loaded = run(repository(storage).load());
    ASSERT_THAT(loaded, Completes());
    const auto expected = withAgentId(newAgentId, ClientThemePreference::dark);
    EXPECT_EQ(loaded.value(), expected);
    QFile installed(paths.installationPath);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(installed.readAll()), expected.toJsonText());
    EXPECT_TRUE(failures_.empty());
}

TEST_F(StoredClientSettingsOnDiskTest, TheFirstSaveOnThisSystemCreatesTheInstallationFileUnderXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", at(u"data"_s).toUtf8());
    auto opened = openDesktopClientSettingsStorage();
    scheduler_.runUntilIdle();
    auto &settings = repository(opened.value());
    ASSERT_THAT(run(settings.load()), Completes());
    if (saved.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", saved);
    }
    const QString expected = at(u"data"_s) + u"/com.kordel.rivezeziza.next/installations/"_s +
                             desktopSettingsInstallationKey(QCoreApplication::applicationFilePath()) +
                             u"/client_settings.json"_s;
    EXPECT_EQ(settings.path(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_FALSE(QFile::exists(
        QFileInfo(QCoreApplication::applicationFilePath()).dir().filePath(u"client_settings.json"_s)));
}

}  // namespace
}  // namespace vexo
