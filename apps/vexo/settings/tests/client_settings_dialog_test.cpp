#include "apps/vexo/settings/client_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "apps/vexo/settings/application_settings_dialog_opener.h"
#include "client_application/auth/client_password_change_gateway.h"
#include "client_application/settings_storage/json_file_client_settings_storage.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_application/views/client_settings_dialog_rows.h"
#include "platform/async/fake_scheduler.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_slider.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

async::FakeScheduler &scheduler() {
    return static_cast<async::FakeScheduler &>(async::Scheduler::current());
}

class NoPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    async::Future<void> play(QByteArray) override { return async::Future<void>::completed(); }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Future<void> dispose() override {
        completions_.close().ignore();
        positions_.close().ignore();
        return async::Future<void>::completed();
    }
    async::Stream<audio::PlaybackCompleted> completions() const override { return completions_.stream(); }
    async::Stream<std::optional<async::Duration>> positions() const override { return positions_.stream(); }

private:
    async::StreamController<audio::PlaybackCompleted> completions_{async::Delivery::synchronous};
    async::StreamController<std::optional<async::Duration>> positions_{async::Delivery::synchronous};
};

class ScriptedPasswordGateway final : public ClientPasswordChangeGateway {
public:
    bool refuse = false;
    std::vector<std::pair<QString, QString>> changes;

    async::Future<void> changePassword(QString current, QString next) override {
        changes.emplace_back(current, next);
        if (refuse) return async::Future<void>::failed(StateError(u"The server refused the change."_s));
        return async::Future<void>::completed();
    }
};

// The dialog over the settings repository on a JSON file of the test's own, the landed microphone
// controller over the scripted plugin and the call sounds over fake players.
struct Stage {
    explicit Stage(const VexoThemeData &theme = VexoThemeData::defaultLight()) : window(theme) {
        host = new VexoThemeScope(theme, nullptr, &window);
        window.resize(900, 700);
        window.show();
        path = folder.filePath(u"client_settings.json"_s);
        repository = std::make_unique<StoredClientSettingsRepository>(
            std::make_shared<JsonFileClientSettingsStorage>(path), [](const ClientFailure &) {},
            [] { return u"WVEXO-ABCDEFGHJK"_s; });
        auto loaded = repository->load();
        scheduler().runUntilIdle();
        controller = std::make_unique<ApplicationMicrophoneTestController>(
            createVexoMicrophoneTestBackend(engine.messenger()), nullptr, std::make_unique<NoPlayer>());
    }
    ~Stage() {
        auto disposed = controller->dispose();
        sounds.dispose().ignore();
        scheduler().runUntilIdle();
    }

    ClientSettingsDialog *open(bool withGateway = false) {
        closed = showClientSettingsDialog({
            .parent = host,
            .onSave =
                [this](ClientSettings settings) {
                    applied.push_back(settings);
                    return onSave ? onSave(settings) : async::Future<ClientSettings>::completed(settings);
                },
            .audioSignalPreview = &preview,
            .microphoneTestController = controller.get(),
            .onFailure = [this](const ClientFailure &failure) { failures.push_back(failure.code()); },
            .settingsRepository = repository.get(),
            .passwordChangeGateway = withGateway ? &gateway : nullptr,
            .pickLocalConfiguration = [this] { return pick(); },
        });
        scheduler().flushMicrotasks();
        return window.findChild<ClientSettingsDialog *>(QString::fromLatin1(ClientSettingsDialog::key));
    }
    void settle(async::Duration by = {}) {
        scheduler().advance(by);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler().flushMicrotasks();
    }
    QString fileText() const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }

    // The overlay layer, where the dialog lies, is the window's: the window carries the theme too.
    VexoThemeScope window;
    QWidget *host;
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<StoredClientSettingsRepository> repository;
    engine::Engine engine{scheduler()};
    ScriptedWebRtcPlugin plugin{engine};
    std::unique_ptr<ApplicationMicrophoneTestController> controller;
    audio::FakeAudioPlayers players;
    VexoCallingAudioSignals sounds{players.factory()};
    VexoCallingAudioSignalPreviewAdapter preview{sounds};
    ScriptedPasswordGateway gateway;
    std::function<async::Future<ClientSettings>(ClientSettings)> onSave;
    std::function<async::Future<std::optional<ClientLocalFileConfigurationSource>>()> pick = [] {
        return async::Future<std::optional<ClientLocalFileConfigurationSource>>::completed(std::nullopt);
    };
    std::vector<ClientSettings> applied;
    std::vector<QString> failures;
    async::Future<void> closed;
};

QStringList tabLabels(const ClientSettingsDialog &dialog) {
    QStringList labels;
    for (const auto *tab : dialog.tabs()) labels.append(tab->props().label);
    return labels;
}

TEST(ClientSettingsDialog, OffersThePasswordTabOnlyWithAGateway) {
    Stage stage;
    auto *dialog = stage.open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(tabLabels(*dialog), (QStringList{u"Звук"_s, u"Оформление"_s, u"Сеть"_s}));
    EXPECT_EQ(dialog->section(), ClientSettingsDialog::Section::sound);
    dialog->cancel();
    stage.settle();
    dialog = stage.open(true);
    EXPECT_EQ(tabLabels(*dialog), (QStringList{u"Звук"_s, u"Оформление"_s, u"Смена пароля"_s, u"Сеть"_s}));
    dialog->cancel();
    stage.settle();
}

TEST(ClientSettingsDialog, SaveWithoutAChangeStoresWithoutApplyingAndCloses) {
    Stage stage;
    auto *dialog = stage.open();
    QFile::remove(stage.path);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
    EXPECT_TRUE(stage.applied.empty());
    EXPECT_FALSE(stage.fileText().isEmpty());
    EXPECT_TRUE(stage.failures.empty());
}

TEST(ClientSettingsDialog, WhileSavingTheTabsAndButtonsAreOffAndTheSlidersStillMove) {
    Stage stage;
    async::Completer<ClientSettings> applying;
    stage.onSave = [&](ClientSettings) { return applying.future(); };
    auto *dialog = stage.open();
    auto *row = dialog->findChild<AudioSignalSetting *>(u"client-settings-audio-0"_s);
    ASSERT_NE(row, nullptr);
    row->slider()->props().onChanged(25);
    EXPECT_EQ(row->percentage()->text(), u"3%"_s);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    ASSERT_EQ(stage.applied.size(), 1U);
    EXPECT_EQ(dialog->saveButton()->props().text, u"Сохранение..."_s);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    for (auto *tab : dialog->tabs()) EXPECT_FALSE(tab->isEnabled());
    row->slider()->props().onChanged(1000);
    EXPECT_EQ(row->percentage()->text(), u"100%"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    stage.settle();
    EXPECT_FALSE(stage.closed.isCompleted());
    applying.complete(stage.applied[0]);
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
}

TEST(ClientSettingsDialog, TheThemeSwitchAndTheNetworkControlsRestWhileSavingAndComeBackAfterAFailure) {
    Stage stage;
    async::Completer<ClientSettings> applying;
    stage.onSave = [&](ClientSettings) { return applying.future(); };
    auto *dialog = stage.open();
    QTest::mouseClick(dialog->tabs()[1], Qt::LeftButton);
    stage.settle();
    auto *dark = dialog->findChild<VexoToggleSwitch *>(u"client-settings-dark-theme"_s);
    ASSERT_NE(dark, nullptr);
    EXPECT_FALSE(dark->isChecked());
    EXPECT_EQ(dark->props().accessibleName, u"Тёмная тема"_s);
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(dialog->draft().appearance().theme, ClientThemePreference::dark);
    EXPECT_TRUE(dark->isChecked());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    dark = dialog->findChild<VexoToggleSwitch *>(u"client-settings-dark-theme"_s);
    ASSERT_NE(dark, nullptr);
    EXPECT_FALSE(dark->isEnabled());
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(dialog->draft().appearance().theme, ClientThemePreference::dark);
    applying.completeError(std::make_exception_ptr(StateError(u"not applied"_s)));
    stage.settle();
    EXPECT_EQ(stage.failures, std::vector<QString>{u"settings.apply_failed"_s});
    EXPECT_TRUE(dialog->findChild<VexoToggleSwitch *>(u"client-settings-dark-theme"_s)->isEnabled());

    // The same on the network tab, with the source left as it was.
    async::Completer<ClientSettings> second;
    stage.onSave = [&](ClientSettings) { return second.future(); };
    QTest::mouseClick(dialog->tabs().back(), Qt::LeftButton);
    stage.settle();
    const QStringList locked{u"client-operator-settings-source-remote"_s,
                             u"client-operator-settings-source-local"_s, u"client-operator-settings-url"_s,
                             u"client-operator-settings-debug-mode"_s};
    const auto enabledOf = [&] {
        QList<bool> enabled;
        for (const QString &key : locked) {
            auto *widget = dialog->findChild<QWidget *>(key);
            EXPECT_NE(widget, nullptr) << key.toStdString();
            enabled.append(widget && widget->isEnabled());
        }
        return enabled;
    };
    EXPECT_EQ(enabledOf(), QList<bool>({true, true, true, true}));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(enabledOf(), QList<bool>({false, false, false, false}));
    QTest::mouseClick(dialog->findChild<QWidget *>(u"client-operator-settings-source-local"_s),
                      Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(dialog->findChild<QWidget *>(u"client-operator-settings-local-file"_s), nullptr);
    second.complete(stage.applied.back());
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
    EXPECT_TRUE(stage.fileText().contains(u"dark"_s));
}

TEST(ClientSettingsDialog, ThePreviewPlaysTheUnsavedVolumeAndCancelKeepsTheStoredOne) {
    Stage stage;
    const QString stored = stage.fileText();
    auto *dialog = stage.open();
    auto *row = dialog->findChild<AudioSignalSetting *>(u"client-settings-audio-0"_s);
    ASSERT_NE(row, nullptr);
    row->slider()->props().onChanged(500);
    QTest::mouseClick(row->play(), Qt::LeftButton);
    stage.settle();
    ASSERT_GE(stage.players.count(), 1U);
    bool heard = false;
    for (std::size_t i = 0; i < stage.players.count(); ++i) {
        heard = heard || stage.players.player(i).calls().contains(u"setVolume 0.5"_s);
    }
    EXPECT_TRUE(heard);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
    EXPECT_EQ(stage.fileText(), stored);
    EXPECT_DOUBLE_EQ(stage.repository->settings().value().audioSignals().incomingCallVolume, 1.0);
}

TEST(ClientSettingsDialog, EscapeClosesLikeCancelAndTheMicrophoneCheckDiscards) {
    Stage stage;
    auto *dialog = stage.open();
    auto *toggle = dialog->findChild<VexoButton *>(u"client-microphone-test-toggle"_s);
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(toggle, Qt::LeftButton);
    stage.settle(6s);
    ASSERT_TRUE(stage.controller->state().hasRecording);
    QTest::keyClick(dialog, Qt::Key_Escape);
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
    EXPECT_FALSE(stage.controller->state().hasRecording);
    EXPECT_TRUE(stage.applied.empty());
}

TEST(ClientSettingsDialog, TheNetworkTabCopiesTheSettingsFilePath) {
    Stage stage;
    auto *dialog = stage.open();
    QTest::mouseClick(dialog->tabs().back(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(dialog->section(), ClientSettingsDialog::Section::network);
    auto *path = dialog->findChild<QLineEdit *>(u"client-settings-generated-file-path"_s);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), stage.path);
    EXPECT_EQ(path->toolTip(), stage.path);
    auto *copy = dialog->findChild<VexoIconButton *>(u"client-settings-copy-generated-file-path"_s);
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), stage.path);
    dialog->cancel();
    stage.settle();
}

TEST(ClientSettingsDialog, AnEmptyBoxOfTheSourceFailsTheSaveAndTheDialogStaysOpen) {
    Stage stage;
    const QString stored = stage.fileText();
    auto *dialog = stage.open();
    QTest::mouseClick(dialog->tabs().back(), Qt::LeftButton);
    stage.settle();
    const auto box = [dialog](const char16_t *name) {
        return dialog->findChild<QWidget *>(QString::fromUtf16(name));
    };
    auto *url = qobject_cast<QLineEdit *>(box(u"client-operator-settings-url"));
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->placeholderText(), defaultRemoteConfigurationAddress());
    url->selectAll();
    QTest::keyClick(url, Qt::Key_Backspace);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.failures, std::vector<QString>{u"settings.apply_failed"_s});
    EXPECT_FALSE(stage.closed.isCompleted());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(stage.fileText(), stored);

    // Local mode with no file chosen fails the same way; back to URL, the empty box means the default.
    QTest::mouseClick(box(u"client-operator-settings-source-local"), Qt::LeftButton);
    stage.settle();
    ASSERT_NE(box(u"client-operator-settings-local-file"), nullptr);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.failures.size(), 2U);
    EXPECT_FALSE(stage.closed.isCompleted());
    QTest::mouseClick(box(u"client-operator-settings-source-remote"), Qt::LeftButton);
    stage.settle();
    ASSERT_NE(dialog->draft().network().source.remote(), nullptr);
    EXPECT_EQ(dialog->draft().network().source.remote()->url().toString(),
              defaultRemoteConfigurationAddress());
    dialog->cancel();
    stage.settle();
}

TEST(ClientSettingsDialog, AControlThatRebuildsItsTabOutlivesItsOwnClick) {
    Stage stage;
    auto *dialog = stage.open();
    QTest::mouseClick(dialog->tabs().back(), Qt::LeftButton);
    stage.settle();
    const auto control = [dialog](const char16_t *name) {
        return QPointer<QWidget>(dialog->findChild<QWidget *>(QString::fromUtf16(name)));
    };
    // The source's radio button and the file picker's button both rebuild the tab they sit in.
    for (const char16_t *name :
         {u"client-operator-settings-source-local", u"client-operator-settings-select-local-file"}) {
        const QPointer<QWidget> clicked = control(name);
        ASSERT_FALSE(clicked.isNull()) << QString::fromUtf16(name).toStdString();
        QTest::mouseClick(clicked, Qt::LeftButton);
        EXPECT_FALSE(clicked.isNull()) << "deleted inside its own click";
        EXPECT_NE(control(name), clicked) << "the rebuilt tab shows in its place at once";
        stage.settle();
        EXPECT_TRUE(clicked.isNull()) << "and goes once the click is over";
    }
    EXPECT_NE(control(u"client-operator-settings-local-file"), nullptr);
    dialog->cancel();
    stage.settle();
}

TEST(ClientSettingsDialog, APasswordChangeClosesTheDialogAndARefusalKeepsTheBoxes) {
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "changed");
        Stage stage;
        stage.gateway.refuse = refuse;
        auto *dialog = stage.open(true);
        QTest::mouseClick(dialog->tabs()[2], Qt::LeftButton);
        stage.settle();
        const auto box = [dialog](const char16_t *name) {
            return dialog->findChild<QLineEdit *>(QString::fromUtf16(name));
        };
        ASSERT_NE(box(u"client-password-current"), nullptr);
        EXPECT_EQ(box(u"client-password-current")->echoMode(), QLineEdit::Password);
        QTest::keyClicks(box(u"client-password-current"), u"old-secret-1"_s);
        QTest::keyClicks(box(u"client-password-new"), u"new-secret-2"_s);
        QTest::keyClicks(box(u"client-password-repeat"), u"new-secret-2"_s);
        QTest::mouseClick(dialog->findChild<VexoButton *>(u"client-password-change"_s), Qt::LeftButton);
        stage.settle();
        ASSERT_EQ(stage.gateway.changes.size(), 1U);
        EXPECT_EQ(stage.gateway.changes[0], std::make_pair(u"old-secret-1"_s, u"new-secret-2"_s));
        EXPECT_EQ(stage.closed.isCompleted(), !refuse);
        if (refuse) {
            ASSERT_EQ(stage.failures.size(), 1U);
            auto *failure = dialog->findChild<QLabel *>(u"client-password-failure"_s);
            ASSERT_NE(failure, nullptr);
            EXPECT_FALSE(failure->text().isEmpty());
            EXPECT_EQ(box(u"client-password-new")->text(), u"new-secret-2"_s);
            dialog->cancel();
            stage.settle();
        } else {
            EXPECT_TRUE(stage.failures.empty());
        }
    }
}

TEST(ClientSettingsDialog, APickedFileBecomesTheSourceAndAFailedPickChangesNothing) {
    Stage stage;
    auto *dialog = stage.open();
    QTest::mouseClick(dialog->tabs().back(), Qt::LeftButton);
    stage.settle();
    QTest::mouseClick(dialog->findChild<QWidget *>(u"client-operator-settings-source-local"_s),
                      Qt::LeftButton);
    stage.settle();
    async::Completer<std::optional<ClientLocalFileConfigurationSource>> picking;
    stage.pick = [&] { return picking.future(); };
    QTest::mouseClick(dialog->findChild<VexoButton *>(u"client-operator-settings-select-local-file"_s),
                      Qt::LeftButton);
    stage.settle();
    auto *pickButton = dialog->findChild<VexoButton *>(u"client-operator-settings-select-local-file"_s);
    EXPECT_EQ(pickButton->props().text, u"Выбор..."_s);
    EXPECT_FALSE(pickButton->isEnabled());
    picking.complete(ClientLocalFileConfigurationSource(u"/srv/cfg/client.json"_s));
    stage.settle();
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"client-operator-settings-local-file"_s)->text(),
              u"/srv/cfg/client.json"_s);
    ASSERT_NE(dialog->draft().network().source.local(), nullptr);
    EXPECT_EQ(dialog->draft().network().source.local()->displayName(), u"client.json"_s);

    stage.pick = [] {
        return async::Future<std::optional<ClientLocalFileConfigurationSource>>::failed(
            StateError(u"unreadable"_s));
    };
    QTest::mouseClick(dialog->findChild<VexoButton *>(u"client-operator-settings-select-local-file"_s),
                      Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.failures, std::vector<QString>{u"settings.local_file_pick_failed"_s});
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"client-operator-settings-local-file"_s)->text(),
              u"/srv/cfg/client.json"_s);
    EXPECT_EQ(dialog->findChild<VexoButton *>(u"client-operator-settings-select-local-file"_s)->props().text,
              u"Выбрать"_s);

    // Saved: the picked file is the new source, so the applied configuration goes.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
    ASSERT_EQ(stage.applied.size(), 1U);
    EXPECT_EQ(stage.repository->settings().value().network().source.local()->path(),
              u"/srv/cfg/client.json"_s);
}

TEST(ClientSettingsDialog, APressOnTheBarrierDoesNotCloseIt) {
    Stage stage;
    auto *dialog = stage.open();
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    stage.settle();
    EXPECT_FALSE(stage.closed.isCompleted());
    EXPECT_TRUE(dialog->isVisible());
    dialog->cancel();
    stage.settle();
    EXPECT_TRUE(stage.closed.isCompleted());
}

TEST(ApplicationSettingsDialogOpener, OpensTheDialogSignedOutWithoutThePasswordTab) {
    Stage stage;
    const ClientSettingsDialogOpener open = ApplicationSettingsDialogOpener().opener();
    auto closed = open({.context = stage.host,
                        .apply = {},
                        .audioSignalPreview = &stage.preview,
                        .microphoneTest = stage.controller.get(),
                        .onFailure = {},
                        .settingsRepository = stage.repository.get()});
    stage.settle();
    auto *dialog =
        stage.window.findChild<ClientSettingsDialog *>(QString::fromLatin1(ClientSettingsDialog::key));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(tabLabels(*dialog), (QStringList{u"Звук"_s, u"Оформление"_s, u"Сеть"_s}));
    EXPECT_FALSE(closed.isCompleted());
    QTest::keyClick(dialog, Qt::Key_Escape);
    stage.settle();
    EXPECT_TRUE(closed.isCompleted());
}

// Writes the dialog as it looks into the build tree, each tab in light and dark, the sound tab while
// the microphone check records.
TEST(ClientSettingsDialog, Screenshots) {
    // As the application draws its stock widgets (the line edits, the scroll bar).
    QApplication::setStyle(new VexoToolkitStyle);
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        const QString preset = dark ? u"dark"_s : u"light"_s;
        Stage stage(dark ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight());
        auto *dialog = stage.open(true);
        ASSERT_NE(dialog, nullptr);
        // The tabs' marks grow in over 200 ms; the recording ends by itself once time moves on.
        const auto shoot = [&](const QString &name, async::Duration settling = 300ms) {
            stage.settle(settling);
            // Qt shows or hides a scroll area's bars in a queued call.
            QCoreApplication::processEvents();
            EXPECT_TRUE(
                stage.window.grab().save(folder + u"/settings-"_s + name + u"."_s + preset + u".png"_s));
        };
        auto *toggle = dialog->findChild<VexoButton *>(u"client-microphone-test-toggle"_s);
        ASSERT_NE(toggle, nullptr);
        stage.settle(300ms);
        QTest::mouseClick(toggle, Qt::LeftButton);
        stage.settle();
        EXPECT_EQ(stage.controller->state().status, ClientMicrophoneTestStatus::recording);
        shoot(u"sound-recording"_s, {});
        const QStringList names{u"appearance"_s, u"password"_s, u"network-url"_s};
        for (int i = 1; i < int(dialog->tabs().size()); ++i) {
            QTest::mouseClick(dialog->tabs()[std::size_t(i)], Qt::LeftButton);
            if (auto *current = dialog->findChild<QLineEdit *>(u"client-password-current"_s))
                QTest::keyClicks(current, u"old-secret"_s);
            shoot(names[i - 1]);
        }
        QTest::mouseClick(dialog->findChild<QWidget *>(u"client-operator-settings-source-local"_s),
                          Qt::LeftButton);
        shoot(u"network-local"_s);
        dialog->cancel();
        stage.settle();
    }
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
}

}  // namespace
}  // namespace vexo
