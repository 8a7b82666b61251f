#include "apps/vexo/app/start_application.h"

#include <gtest/gtest.h>

#include <map>

#include "apps/vexo/presentation/operator_hotkey_ports.h"
#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using async::testing::Completes;
using async::testing::FailsWith;

// The settings of a run that ended signed in: a configuration was applied and an agent id kept.
const QString earlierSettings =
    uR"({"schema_version":1,"manager_agent":{"agent_id":"WVEXO-ABCDEFGHJK"},
    "network":{"source":{"kind":"remote","url":"http://127.0.0.1:9/settings.json"}},
    "applied_configuration":{"document":{"schemaVersion":2,"revision":1,"server":{"api":"http://127.0.0.1:9",
    "sip":"ws://127.0.0.1:9","domain":"127.0.0.1"}},"loaded_at":"2026-12-01T10:00:00Z",
    "source":{"kind":"remote","url":"http://127.0.0.1:9/settings.json"}}})"_s;

struct StartUpJournal;

// A file of the settings folder in memory; each read is noted, a read can fail.
class JournalingStorage final : public ClientSettingsStorage {
public:
    JournalingStorage(StartUpJournal *journal, QString fileName)
        : journal_(journal), fileName_(std::move(fileName)) {}
    async::Future<std::optional<QString>> read() override;
    async::Future<void> write(QString next) override {
        text = std::move(next);
        return async::Future<void>::completed();
    }
    QString path() const override { return u"/data/"_s + fileName_; }

    std::optional<QString> text;
    std::optional<QString> readFailure;

private:
    StartUpJournal *journal_;
    QString fileName_;
};

// The history file, which notes what the centre held when the stored history was merged.
class JournalingHistory final : public VexoNotificationHistoryStorage {
public:
    explicit JournalingHistory(StartUpJournal *journal) : journal_(journal) {}
    async::Future<std::optional<QString>> read() override;
    async::Future<void> write(QString) override { return async::Future<void>::completed(); }

private:
    StartUpJournal *journal_;
};

class JournalingLoader final : public ClientConfigurationDocumentLoader {
public:
    explicit JournalingLoader(StartUpJournal *journal) : journal_(journal) {}
    async::Future<QString> loadRemote(QUrl url) override;
    async::Future<QString> loadLocal(QString path) override { return loadRemote(QUrl::fromLocalFile(path)); }

private:
    StartUpJournal *journal_;
};

struct StartUpJournal {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    os::FakeDesktopToastService toasts;
    testing::FakeCallingSessionControllerFactory controllers;
    std::map<QString, std::shared_ptr<JournalingStorage>> files;
    QStringList steps;
    QStringList errors;
    VexoNotificationCenter *center = nullptr;
    std::optional<ApplicationRootInputs> root;
    std::optional<ClientAuthPhase> phaseAtRoot;
    std::vector<QString> codesAtHistoryMerge;

    std::shared_ptr<JournalingStorage> file(const QString &name) {
        auto &slot = files[name];
        if (!slot) slot = std::make_shared<JournalingStorage>(this, name);
        return slot;
    }

    ApplicationStartUpServices services(bool desktop) {
        return {
            .scheduler = &scheduler,
            .messenger = &engine.messenger(),
            .createCenter =
                [this] {
                    auto made = std::make_unique<VexoNotificationCenter>(scheduler);
                    center = made.get();
                    return made;
                },
            .openSettingsStorage =
                [this](QString fileName) {
                    steps << u"open "_s + fileName;
                    return async::Future<std::shared_ptr<ClientSettingsStorage>>::completed(file(fileName));
                },
            .desktop = desktop,
            .openHistoryStorage =
                [this](QString agentId, QString settingsPath) {
                    steps << u"history "_s + agentId + u" "_s + settingsPath;
                    return async::Future<std::shared_ptr<VexoNotificationHistoryStorage>>::completed(
                        std::make_shared<JournalingHistory>(this));
                },
            .createDocumentLoader =
                [this] {
                    steps << u"resolver"_s;
                    return std::make_unique<JournalingLoader>(this);
                },
            .createNotificationGateway =
                [this] {
                    steps << u"gateway"_s;
                    return createDesktopLocalNotificationGateway(
                        toasts, VexoAppWindowChannel(engine.messenger()),
                        VexoLocalNotificationPlatformConfiguration::product(), scheduler);
                },
            .callingSessionControllers = controllers.factory(),
            .profileValidator = {},
            .writeError = [this](const QString &text) { errors << text; },
            .presentRoot =
                [this](ApplicationRootInputs inputs) {
                    steps << u"root"_s;
                    phaseAtRoot = inputs.coordinator->snapshot().phase;
                    root = inputs;
                    return std::function<async::Future<void>()>([this] {
                        steps << u"root.dispose"_s;
                        return async::Future<void>::completed();
                    });
                },
        };
    }

    async::Future<std::shared_ptr<StartedApplication>> start(bool desktop = true) {
        auto started = startApplication(ApplicationBuildIdentity::of(u"2.4.0"_s, u"17"_s, u""_s, u"vexo"_s),
                                        services(desktop));
        scheduler.runUntilIdle();
        if (started.isCompleted() && !started.hasError()) app = started.value();
        return started;
    }

    // Last, so that it goes first, while what it stands on is still there.
    std::shared_ptr<StartedApplication> app;

    std::vector<QString> centerCodes() const {
        std::vector<QString> codes;
        for (const auto &notification : center->snapshot().notifications())
            codes.push_back(notification.code());
        return codes;
    }
};

async::Future<std::optional<QString>> JournalingStorage::read() {
    journal_->steps << u"read "_s + fileName_;
    if (readFailure) return async::Future<std::optional<QString>>::failed(StateError(*readFailure));
    return async::Future<std::optional<QString>>::completed(text);
}

async::Future<std::optional<QString>> JournalingHistory::read() {
    journal_->steps << u"history.read"_s;
    // The centre as it stands when the stored entries are merged into it.
    journal_->codesAtHistoryMerge = journal_->centerCodes();
    return async::Future<std::optional<QString>>::completed(std::nullopt);
}

async::Future<QString> JournalingLoader::loadRemote(QUrl url) {
    journal_->steps << u"configuration "_s + url.toString();
    return async::Future<QString>::failed(StateError(u"connection refused"_s));
}

TEST(StartApplication, MakesEveryServiceOneAfterTheOtherAndTheRootLast) {
    StartUpJournal j;
    j.file(u"client_settings.json"_s)->text = earlierSettings;
    auto started = j.start();
    ASSERT_THAT(started, Completes());
    EXPECT_EQ(j.steps, (QStringList{
                           u"open client_settings.json"_s,
                           u"read client_settings.json"_s,
                           u"open client_hotkeys.json"_s,
                           // A missing hotkey file is written with the defaults and read again.
                           u"read client_hotkeys.json"_s,
                           u"read client_hotkeys.json"_s,
                           u"history WVEXO-ABCDEFGHJK /data/client_settings.json"_s,
                           u"history.read"_s,
                           u"resolver"_s,
                           u"gateway"_s,
                           // The application scope resolves the configuration once.
                           u"configuration http://127.0.0.1:9/settings.json"_s,
                           u"root"_s,
                       }));
    ASSERT_TRUE(j.root);
    EXPECT_EQ(j.root->displayVersion,
              ApplicationBuildIdentity::of(u"2.4.0"_s, u"17"_s, u""_s, u"vexo"_s).version().display());
    EXPECT_NE(j.root->hotkeyRepository, nullptr);
    EXPECT_EQ(j.root->settingsRepository->settings().value().managerAgent().agentId, u"WVEXO-ABCDEFGHJK"_s);
}

TEST(StartApplication, AHotkeyFileFailureIsInTheCentreBeforeTheHistoryIsMerged) {
    StartUpJournal j;
    j.file(u"client_hotkeys.json"_s)->readFailure = u"permission denied"_s;
    ASSERT_THAT(j.start(), Completes());
    ASSERT_EQ(j.codesAtHistoryMerge.size(), 1u);
    EXPECT_TRUE(j.codesAtHistoryMerge.front().startsWith(u"operator.hotkeys"_s))
        << j.codesAtHistoryMerge.front().toStdString();
}

TEST(StartApplication, MakesNoHotkeyFileOffTheDesktop) {
    StartUpJournal j;
    ASSERT_THAT(j.start(false), Completes());
    EXPECT_FALSE(j.steps.contains(u"open client_hotkeys.json"_s));
    ASSERT_TRUE(j.root);
    EXPECT_EQ(j.root->hotkeyRepository, nullptr);
    EXPECT_EQ(j.steps.back(), u"root"_s);
}

TEST(StartApplication, AlwaysStartsSignedOutEvenAfterARunThatEndedSignedIn) {
    StartUpJournal j;
    j.file(u"client_settings.json"_s)->text = earlierSettings;
    ASSERT_THAT(j.start(), Completes());
    EXPECT_EQ(j.phaseAtRoot, ClientAuthPhase::signedOut);
    EXPECT_FALSE(j.root->driver->heldAccessPolicy());
}

TEST(StartApplication, AFailureBeforeTheRootEndsTheStartWithThatError) {
    StartUpJournal j;
    auto services = j.services(true);
    services.openHistoryStorage = [](QString, QString) {
        return async::Future<std::shared_ptr<VexoNotificationHistoryStorage>>::failed(
            StateError(u"No application-support folder."_s));
    };
    auto started =
        startApplication(ApplicationBuildIdentity::of(u"2.4.0"_s, u"17"_s, u""_s, u"vexo"_s), services);
    j.scheduler.runUntilIdle();
    EXPECT_THAT(started, FailsWith<StateError>("No application-support folder."));
    EXPECT_FALSE(j.root);
}

TEST(StartApplication, TheShutdownDisposesTheRootOnce) {
    StartUpJournal j;
    auto started = j.start();
    ASSERT_THAT(started, Completes());
    auto app = started.value();
    EXPECT_THAT(app->shutdown(), Completes());
    EXPECT_THAT(app->shutdown(), Completes());
    EXPECT_EQ(j.steps.count(u"root.dispose"_s), 1);
}

}  // namespace
}  // namespace vexo
