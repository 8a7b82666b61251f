#pragma once

// ClientSettingsDialog: the local settings of the program, edited as a draft taken at opening and
// stored by Save. It lies in the window's overlay layer over a barrier that swallows presses; Escape
// and "Отмена" close it without saving. The tabs are "Звук" (the call sounds' volumes, played with
// the unsaved volume, and the microphone check), "Оформление" (the theme), "Смена пароля" (only with
// a password-change gateway) and "Сеть" (where the configuration comes from, verbose logging and the
// settings file's path). Save (see client_settings_draft.h) keeps the dialog open on a failure; while
// it runs the tabs, both buttons and the theme and network controls are off, the sound rows are not.
//
//     co_await showClientSettingsDialog({.parent = window, .onSave = apply, .settingsRepository = &repo,
//     ...});
//
// Use on the UI thread; everything handed in outlives the dialog.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/settings/client_settings_draft.h"
#include "client_application/settings/client_configuration_source.h"
#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace vexo {

class ApplicationMicrophoneTestController;
class ClientMicrophoneTestPanel;
class ClientPasswordChangeController;
class ClientPasswordChangeGateway;
class SettingsSectionButton;
class StoredClientSettingsRepository;
class VexoButton;
class VexoCallingAudioSignalPreviewAdapter;
class VexoCheckBox;

struct ClientSettingsDialogStyle {
    int bodyWidth = 680;
    int bodyHeight = 500;
    int maximumWidth = 720;
    int maximumHeight = 620;
    int tabStripHeight = 48;
    int padding = 24;
    int spacing = 12;
    int radius = 8;
    // The line edits, as tall as the kit's text input and with its text kept off the border.
    int boxHeight = 34;
    int boxTextMargin = 8;
};

struct ClientSettingsDialogOptions {
    QWidget *parent = nullptr;  // the dialog lies over its window
    std::function<async::Future<ClientSettings>(ClientSettings)> onSave = {};
    VexoCallingAudioSignalPreviewAdapter *audioSignalPreview = nullptr;
    ApplicationMicrophoneTestController *microphoneTestController = nullptr;
    std::function<void(const ClientFailure &)> onFailure = {};
    StoredClientSettingsRepository *settingsRepository = nullptr;
    ClientPasswordChangeGateway *passwordChangeGateway = nullptr;
    std::function<async::Future<std::optional<ClientLocalFileConfigurationSource>>()> pickLocalConfiguration =
        {};
    // Closes the dialog without saving when it fires.
    std::optional<async::CancellationSignal> dismissed = {};
};

class ClientSettingsDialog : public QWidget {
    Q_OBJECT
public:
    enum class Section { sound, appearance, password, network };

    static constexpr const char *key = "client-settings-dialog";
    static constexpr const char *saveKey = "client-operator-settings-save";
    static constexpr const char *cancelKey = "client-operator-settings-cancel";

    explicit ClientSettingsDialog(ClientSettingsDialogOptions options);
    ~ClientSettingsDialog() override;

    // Completes once the dialog has closed.
    async::Future<void> closed() const { return closed_; }

    const ClientSettings &draft() const { return draft_; }
    Section section() const { return section_; }
    std::vector<SettingsSectionButton *> tabs() const { return tabs_; }
    VexoButton *saveButton() const { return save_; }
    VexoButton *cancelButton() const { return cancel_; }
    QWidget *frame() const { return frame_; }

    void selectSection(Section section);
    // "Отмена", Escape.
    void cancel();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::vector<Section> sections() const;
    void rebuildTabs();
    void rebuildButtons();
    // Rebuilds the tab shown when its controls depend on whether a save runs.
    void lockSectionForSaving();
    void styleBox(QLineEdit *box) const;
    void showSection();
    // Takes the shown tab away: hidden and out of the dialog at once, deleted later.
    void retireContent();
    QWidget *buildSound();
    QWidget *buildAppearance();
    QWidget *buildPassword();
    QWidget *buildNetwork();
    void selectRemote();
    void selectLocal();
    void setAudioVolume(int slot, double volume);
    async::Future<void> save();
    async::Future<void> pickLocalSource();
    async::Future<void> changePassword();
    void close();
    void applyTheme();

    ClientSettingsDialogOptions options_;
    ClientSettingsDialogStyle style_;
    VexoThemeCache theme_{this};
    ClientSettings draft_;
    Section section_ = Section::sound;
    bool localSourceSelected_ = false;
    QString remoteUrl_;
    QString localPath_;
    // The password boxes' texts, kept while the tab is rebuilt for the controller's state.
    std::array<QString, 3> passwordTexts_;
    bool saving_ = false;
    bool picking_ = false;
    bool closing_ = false;
    std::unique_ptr<ClientPasswordChangeController> passwordController_;
    async::StreamSubscription passwordStates_;
    QWidget *frame_;
    QLabel *title_;
    QWidget *strip_;
    std::vector<SettingsSectionButton *> tabs_;
    QVBoxLayout *contentHolder_;
    QPointer<QWidget> content_;
    std::vector<QPointer<QWidget>> retired_;
    VexoButton *cancel_;
    VexoButton *save_;
    async::Completer<void> completer_;
    async::Future<void> closed_;
    async::Alive alive_;
};

// Opens the dialog over `options.parent` and completes when it has closed.
async::Future<void> showClientSettingsDialog(ClientSettingsDialogOptions options);

}  // namespace vexo
