#include "apps/vexo/settings/client_microphone_test_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "apps/vexo/session/application_microphone_test_controller.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_progress.h"

namespace vexo {

using namespace Qt::StringLiterals;
using Status = ClientMicrophoneTestStatus;

namespace {

const QString failedText = u"Не удалось выполнить проверку микрофона."_s;
const QString unavailableText = u"Проверка микрофона сейчас недоступна."_s;

void paintText(QLabel *label, const VexoTextStyle &style, const QColor &color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

ClientMicrophoneTestPanelView microphoneTestPanelView(const ClientMicrophoneTestState &state,
                                                      const std::optional<QString> &error) {
    const bool busy = state.status == Status::starting || state.status == Status::running ||
                      state.status == Status::recording || state.status == Status::playing;
    const bool stopping = state.status == Status::stopping;
    const bool free = !busy && !stopping && state.canStart;
    ClientMicrophoneTestPanelView view{
        .playShown = state.hasRecording,
        .playEnabled = state.hasRecording && free,
        .toggleText = state.hasRecording ? u"Повторить запись"_s : u"Проверить микрофон"_s,
        .toggleEnabled = free && state.status != Status::unavailable,
        .message = std::nullopt,
    };
    if (error) {
        view.message = error;
    } else if (state.status == Status::unavailable) {
        view.message = state.message.value_or(unavailableText);
    } else if (state.status == Status::failed) {
        view.message = state.message.value_or(failedText);
    }
    return view;
}

std::optional<double> microphoneLevelShown(std::optional<double> level) {
    if (!level || !std::isfinite(*level)) return std::nullopt;
    return std::clamp(*level, 0.0, 1.0);
}

QString microphoneLevelText(std::optional<double> level) {
    const auto shown = microphoneLevelShown(level);
    if (!shown) return u"—"_s;
    return QString::number(std::lround(*shown * 100)) + u'%';
}

// --- the level bar ---

ClientMicrophoneLevel::ClientMicrophoneLevel(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style_.spacing);
    bar_ = new VexoProgressBar(
        {.height = style_.levelHeight, .value = 0.0, .key = QString::fromLatin1(barKey)}, this);
    bar_->setAccessibleName(u"Уровень микрофона"_s);
    row->addWidget(bar_, 1, Qt::AlignVCenter);
    percent_ = new QLabel(this);
    percent_->setFixedWidth(style_.percentWidth);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(percent_);
    setLevel(std::nullopt);
    applyTheme();
}

void ClientMicrophoneLevel::setLevel(std::optional<double> level) {
    const auto shown = microphoneLevelShown(level);
    // An empty bar, not the sweeping one: no data is not work going on.
    VexoProgressBar::Props props = bar_->props();
    props.value = shown.value_or(0.0);
    bar_->setProps(std::move(props));
    const QString text = microphoneLevelText(level);
    percent_->setText(text);
    bar_->setAccessibleDescription(shown ? text : u"Нет данных"_s);
}

bool ClientMicrophoneLevel::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientMicrophoneLevel::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    paintText(percent_, theme.toolkitTheme().typography().body, theme.colorScheme().textPrimary);
}

// --- the panel ---

ClientMicrophoneTestPanel::ClientMicrophoneTestPanel(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style_.spacing);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style_.buttonGap);
    heading_ = new QLabel(u"Микрофон"_s, this);
    row->addWidget(heading_, 1);
    play_ = new VexoButton({.text = u"Воспроизвести"_s,
                            .variant = VexoButtonVariant::secondary,
                            .key = QString::fromLatin1(playKey)},
                           this);
    row->addWidget(play_);
    toggle_ = new VexoButton({.text = u"Проверить микрофон"_s,
                              .variant = VexoButtonVariant::secondary,
                              .key = QString::fromLatin1(toggleKey)},
                             this);
    row->addWidget(toggle_);
    column->addLayout(row);
    level_ = new ClientMicrophoneLevel(this);
    column->addWidget(level_);
    message_ = new QLabel(this);
    message_->setObjectName(QString::fromLatin1(messageKey));
    message_->setWordWrap(true);
    column->addWidget(message_);
    applyTheme();
    follow();
}

ClientMicrophoneTestPanel::~ClientMicrophoneTestPanel() {
    states_.cancel().ignore();
    if (!props_.controller) return;
    // Not waited for: the tab or the dialog is going now, and the sample must not outlive it.
    props_.controller->discardRecording()
        .catchError([onFailure = props_.onFailure](std::exception_ptr error) {
            const ClientFailure failure(u"microphone_test_stop_failed"_s, ClientFailureSource::audio,
                                        u"Не удалось остановить проверку микрофона."_s,
                                        u"microphone_test_stop"_s, ClientFailureOptions::fromError(error));
            if (onFailure) onFailure(failure);
        })
        .ignore();
}

void ClientMicrophoneTestPanel::setProps(Props props) {
    ApplicationMicrophoneTestController *previous = props_.controller;
    props_ = std::move(props);
    if (previous == props_.controller) return;
    if (previous) run(previous, Action::discard).ignore();
    follow();
}

void ClientMicrophoneTestPanel::follow() {
    states_.cancel().ignore();
    states_ = {};
    if (props_.controller) {
        states_ = props_.controller->states().listen(
            alive_.guard([this](const ClientMicrophoneTestState &) { render(); }));
    }
    render();
}

void ClientMicrophoneTestPanel::render() {
    const ClientMicrophoneTestState state =
        props_.controller ? props_.controller->state() : ClientMicrophoneTestState{};
    const ClientMicrophoneTestPanelView view = microphoneTestPanelView(state, error_);
    ApplicationMicrophoneTestController *controller = props_.controller;
    play_->setVisible(view.playShown);
    play_->setProps({.text = u"Воспроизвести"_s,
                     .onPressed = view.playEnabled && controller ? std::function<void()>([this, controller] {
                         run(controller, Action::play).ignore();
                     })
                                                                 : std::function<void()>(),
                     .variant = VexoButtonVariant::secondary,
                     .key = QString::fromLatin1(playKey)});
    toggle_->setProps({.text = view.toggleText,
                       .onPressed = view.toggleEnabled && controller
                                        ? std::function<void()>(
                                              [this, controller] { run(controller, Action::start).ignore(); })
                                        : std::function<void()>(),
                       .variant = VexoButtonVariant::secondary,
                       .key = QString::fromLatin1(toggleKey)});
    level_->setLevel(state.processedLevel);
    message_->setText(view.message.value_or(QString()));
    message_->setVisible(view.message.has_value());
}

async::Future<void> ClientMicrophoneTestPanel::run(ApplicationMicrophoneTestController *controller,
                                                   Action action) {
    const auto alive = alive_.token();
    const auto onFailure = props_.onFailure;
    if (error_) {
        error_.reset();
        render();
    }
    std::exception_ptr error;
    try {
        auto operation = action == Action::discard ? controller->discardRecording()
                         : action == Action::play  ? controller->playRecording()
                                                   : controller->startTest();
        co_await operation;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    if (alive) {
        error_ = failedText;
        render();
    }
    const QString operation = action == Action::play      ? u"microphone_test_play"_s
                              : action == Action::discard ? u"microphone_test_stop"_s
                                                          : u"microphone_test_start"_s;
    const ClientFailure failure(u"microphone_test_failed"_s, ClientFailureSource::audio, failedText,
                                operation, ClientFailureOptions::fromError(error));
    if (onFailure) onFailure(failure);
}

bool ClientMicrophoneTestPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientMicrophoneTestPanel::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const auto &typography = theme.toolkitTheme().typography();
    paintText(heading_, typography.bodyStrong, theme.colorScheme().textPrimary);
    paintText(message_, typography.caption, theme.colorScheme().textSecondary);
}

}  // namespace vexo
