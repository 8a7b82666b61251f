#pragma once

// ClientMicrophoneTestPanel: the sound tab's microphone check over the dialog's
// ApplicationMicrophoneTestController. It shows the controller's state as it changes:
//   - the row "Микрофон" with "Воспроизвести" (only while a sample is kept) and the toggle
//     "Проверить микрофон" / "Повторить запись", both off while something starts, runs, records,
//     plays or stops, or the controller cannot start; the toggle also while no test is possible;
//   - the processed level as a bar with its percentage beside it ("—" without data);
//   - the panel's own last failure, else the controller's message for a failed or unavailable check.
// There is no stop button: a recording ends by itself. An operation that throws becomes the failure
// "microphone_test_failed", handed to onFailure. Given another controller, the panel discards through
// the old one; removed (the dialog closes, the tab changes), it discards without waiting, so a kept
// sample never outlives the tab.
//
//     auto *panel = new ClientMicrophoneTestPanel({.controller = &microphoneTest, .onFailure = report});
//
// Use on the UI thread with the controller's scheduler current; the controller outlives the panel.

#include <QWidget>
#include <functional>
#include <optional>

#include "apps/vexo/session/client_microphone_test_state.h"
#include "client_application/failures/client_failure.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class ApplicationMicrophoneTestController;
class VexoButton;
class VexoProgressBar;

struct ClientMicrophoneTestPanelStyle {
    int spacing = 8;        // between the row, the bar and the message
    int buttonGap = 8;      // between the two buttons
    int levelHeight = 6;    // the bar's thickness
    int percentWidth = 45;  // the column of the percentage, aligned right
};

// What the panel shows for a state: the controls' texts and whether they are offered.
struct ClientMicrophoneTestPanelView {
    bool playShown = false;
    bool playEnabled = false;
    QString toggleText;
    bool toggleEnabled = false;
    std::optional<QString> message;
    friend bool operator==(const ClientMicrophoneTestPanelView &,
                           const ClientMicrophoneTestPanelView &) = default;
};
ClientMicrophoneTestPanelView microphoneTestPanelView(const ClientMicrophoneTestState &state,
                                                      const std::optional<QString> &error);

// A level as the bar shows it: none for no data (absent, not a number, infinite), else within 0..1.
std::optional<double> microphoneLevelShown(std::optional<double> level);
// "42%" (halves away from zero), or "—" for no data.
QString microphoneLevelText(std::optional<double> level);

// The level bar with its percentage; for assistive technology "Уровень микрофона" with the value
// "Нет данных" or the percentage as its description.
class ClientMicrophoneLevel : public QWidget {
public:
    static constexpr const char *barKey = "client-microphone-processed-level";

    explicit ClientMicrophoneLevel(QWidget *parent = nullptr);
    void setLevel(std::optional<double> level);

    VexoProgressBar *bar() const { return bar_; }
    QLabel *percentage() const { return percent_; }

protected:
    bool event(QEvent *event) override;

private:
    void applyTheme();

    ClientMicrophoneTestPanelStyle style_;
    VexoThemeCache theme_{this};
    VexoProgressBar *bar_;
    QLabel *percent_;
};

class ClientMicrophoneTestPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *playKey = "client-microphone-test-play";
    static constexpr const char *toggleKey = "client-microphone-test-toggle";
    static constexpr const char *messageKey = "client-microphone-test-message";

    struct Props {
        ApplicationMicrophoneTestController *controller = nullptr;
        std::function<void(const ClientFailure &)> onFailure = {};
    };

    explicit ClientMicrophoneTestPanel(Props props, QWidget *parent = nullptr);
    ~ClientMicrophoneTestPanel() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoButton *play() const { return play_; }
    VexoButton *toggle() const { return toggle_; }
    ClientMicrophoneLevel *level() const { return level_; }
    QLabel *message() const { return message_; }

protected:
    bool event(QEvent *event) override;

private:
    enum class Action { start, play, discard };

    void follow();
    void render();
    void applyTheme();
    async::Future<void> run(ApplicationMicrophoneTestController *controller, Action action);

    Props props_;
    ClientMicrophoneTestPanelStyle style_;
    VexoThemeCache theme_{this};
    QLabel *heading_;
    VexoButton *play_;
    VexoButton *toggle_;
    ClientMicrophoneLevel *level_;
    QLabel *message_;
    std::optional<QString> error_;
    async::StreamSubscription states_;
    async::Alive alive_;
};

}  // namespace vexo
