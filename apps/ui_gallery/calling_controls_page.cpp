// The calling view's controls: the call overlay in its four call kinds, the dial pad, the DTMF
// keypad after three tones, the microphone in its four states, the session timer, the action
// buttons and the empty call area at three heights. The keypad is drawn in its flyout panel where
// the page puts it, since a specimen is rendered without the window's overlay layer.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <chrono>
#include <deque>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_calling_overlay/vexo_call_overlay_host.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_calling_widget/call_action_icon_button.h"
#include "vexo_calling_widget/calling_session_timer.h"
#include "vexo_calling_widget/dial_pad.h"
#include "vexo_calling_widget/dtmf_flyout_button.h"
#include "vexo_calling_widget/empty_call_area.h"
#include "vexo_calling_widget/microphone_button.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;

// One overlay kind over a page, with a controller of its own.
class OverlayOverPage : public QWidget {
public:
    OverlayOverPage(const VexoThemeData &theme, VexoCallOverlayController::ShowArgs args)
        : args_(std::move(args)) {
        setFixedSize(440, 360);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(theme.spacing().xl, theme.spacing().xl, theme.spacing().xl,
                                   theme.spacing().xl);
        column->addWidget(
            new TextLine(QStringLiteral("Рабочее место"), theme.toolkitTheme().typography().title));
        column->addStretch(1);
        auto *host = new VexoCallOverlayHost(
            {.child = page, .controller = &controller_, .builder = vexoCallingOverlayBuilder()}, this);
        host->setGeometry(rect());
    }
    // Once inside the preset's scope, so that the window takes its theme from there.
    void open() { controller_.show(args_); }
    ~OverlayOverPage() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    VexoCallOverlayController::ShowArgs args_;
    VexoCallOverlayController controller_;
};

VexoCallOverlayController::ShowArgs incomingArgs() {
    auto data = std::make_shared<VexoIncomingCallOverlayData>();
    data->callId = QStringLiteral("call-1");
    data->title = QStringLiteral("Иванова Мария");
    data->subtitle = QStringLiteral("+7 495 123-45-67");
    data->contextLabel = QStringLiteral("Очередь «Продажи» · ожидание 00:42");
    data->canAnswer = true;
    data->canReject = true;
    data->onAnswer = [] {};
    data->onReject = [] {};
    return {.data = data,
            .modal = true,
            .size = {360, 300},
            .title = QStringLiteral("Входящий вызов"),
            .tone = VexoCallOverlayTone::success};
}

VexoCallOverlayController::ShowArgs outgoingArgs() {
    auto data = std::make_shared<VexoOutgoingCallOverlayData>();
    data->callId = QStringLiteral("call-2");
    data->title = QStringLiteral("ООО «Ромашка»");
    data->subtitle = QStringLiteral("+7 812 765-43-21");
    data->statusText = QStringLiteral("Вызов абонента…");
    data->canCancel = true;
    data->onCancel = [] {};
    return {.data = data,
            .modal = true,
            .size = {360, 280},
            .title = QStringLiteral("Исходящий вызов"),
            .tone = VexoCallOverlayTone::accent};
}

VexoCallOverlayController::ShowArgs failedArgs() {
    auto data = std::make_shared<VexoCallResultOverlayData>();
    data->callId = QStringLiteral("call-3");
    data->title = QStringLiteral("101");
    data->reasonText = QStringLiteral("Абонент занят");
    data->canRetry = true;
    data->onRetry = [] {};
    return {.data = data,
            .size = {360, 260},
            .title = QStringLiteral("Вызов не состоялся"),
            .tone = VexoCallOverlayTone::accent};
}

VexoCallOverlayController::ShowArgs previewArgs() {
    auto data = std::make_shared<VexoCallPreviewOverlayData>();
    data->title = QStringLiteral("Петров Сергей");
    data->subtitle = QStringLiteral("+7 916 000-11-22");
    data->canCall = true;
    data->onCall = [] {};
    return {.data = data,
            .size = {360, 250},
            .title = QStringLiteral("Новый вызов"),
            .tone = VexoCallOverlayTone::accent};
}

// The dial pad empty, with a number, and without permission to call.
class DialPads : public QWidget {
public:
    explicit DialPads(const VexoThemeData &theme) {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(theme.spacing().md);
        grid->setVerticalSpacing(theme.spacing().xs);
        const VexoTextStyle caption = theme.toolkitTheme().typography().caption;
        const auto add = [&](int column, const QString &name, const QString &text, bool canCall) {
            VexoTextController &input = inputs_.emplace_back(text);
            auto *pad =
                new DialPad({.controller = &input,
                             .canCall = canCall,
                             .onDigit = [&input](const QString &digit) { appendDialDigit(input, digit); },
                             .onClear = [&input] { input.clear(); },
                             .onCall = [] {}});
            pad->setFixedWidth(260);
            grid->addWidget(new TextLine(name, caption), 0, column);
            grid->addWidget(pad, 1, column);
        };
        add(0, QStringLiteral("Пусто"), {}, true);
        add(1, QStringLiteral("Набран номер"), QStringLiteral("84951234567"), true);
        add(2, QStringLiteral("Вызов недоступен"), QStringLiteral("101"), false);
    }
    ~DialPads() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    std::deque<VexoTextController> inputs_;
};

// The DTMF button enabled and disabled, and its keypad after the tones 1, 2 and #.
class DtmfKeypads : public QWidget {
public:
    explicit DtmfKeypads(const VexoThemeData &theme) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(theme.spacing().lg);
        auto *buttons = new QVBoxLayout;
        buttons->setSpacing(theme.spacing().sm);
        buttons->addWidget(new DtmfFlyoutButton({.enabled = true, .onTone = [](const QString &) {}}));
        buttons->addWidget(new DtmfFlyoutButton({.enabled = false}));
        buttons->addStretch();
        row->addLayout(buttons);
        sequence_.setValue(QStringLiteral("12#"));
        auto *keypad =
            new DtmfKeypad({.sequence = &sequence_, .onTone = [](const QString &) {}, .onClose = [] {}});
        row->addWidget(
            new VexoFlyoutPanel(
                {.content = keypad, .width = VexoDtmfStyle{}.keypadWidth, .key = "vexo-calling-dtmf-keypad"}),
            0, Qt::AlignTop);
        row->addStretch();
    }
    ~DtmfKeypads() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    VexoValueNotifier<QString> sequence_;
};

// The toolbar's microphone in its four states, the session timer, and the action buttons.
class ToolbarControls : public QWidget {
public:
    explicit ToolbarControls(const VexoThemeData &theme) {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(theme.spacing().lg);
        grid->setVerticalSpacing(theme.spacing().xs);
        const VexoTextStyle caption = theme.toolkitTheme().typography().caption;
        silent_.setValue(0);
        speaking_.setValue(0.55);
        const auto add = [&](int column, const QString &name, QWidget *control) {
            grid->addWidget(new TextLine(name, caption), 0, column, Qt::AlignHCenter);
            grid->addWidget(control, 1, column, Qt::AlignHCenter);
        };
        add(0, QStringLiteral("Тишина"),
            new MicrophoneButton({.muted = false, .enabled = true, .level = &silent_}));
        add(1, QStringLiteral("Голос"),
            new MicrophoneButton({.muted = false, .enabled = true, .level = &speaking_}));
        add(2, QStringLiteral("Выключен"),
            new MicrophoneButton({.muted = true, .enabled = false, .level = &silent_}));
        add(3, QStringLiteral("Выкл., недоступен"),
            new MicrophoneButton({.muted = false, .enabled = false, .level = &silent_}));
        const DateTime start = DateTime::utc(2026, 3, 2, 9, 0);
        clock_.setValue(start.add(4min + 30s));
        add(4, QStringLiteral("Сессия"),
            new CallingSessionTimer(
                {.timing = {.sessionStartedAt = start, .completedHoldDuration = 20s}, .clock = &clock_}));
        const VexoColorScheme &scheme = theme.colorScheme();
        add(5, QStringLiteral("Перевод"),
            new CallActionIconButton({.key = "vexo-calling-transfer",
                                      .glyph = VexoIcon::transfer,
                                      .fill = scheme.accent,
                                      .action = [] {}}));
        add(6, QStringLiteral("Перевод недоступен"),
            new CallActionIconButton(
                {.key = "vexo-calling-transfer", .glyph = VexoIcon::transfer, .fill = scheme.accent}));
        add(7, QStringLiteral("Завершить"),
            new CallActionIconButton({.key = "vexo-calling-hangup",
                                      .glyph = VexoIcon::callEnd,
                                      .fill = scheme.danger,
                                      .action = [] {}}));
    }
    ~ToolbarControls() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    VexoValueNotifier<double> silent_{0};
    VexoValueNotifier<double> speaking_{0};
    VexoValueNotifier<DateTime> clock_;
};

// The empty call area at the three heights that change what it shows.
QWidget *emptyAreas(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.spacing().md);
    for (const int height : {72, 128, 200}) {
        auto *area = new EmptyCallArea;
        area->setFixedSize(240, height);
        row->addWidget(area, 0, Qt::AlignTop);
    }
    row->addStretch();
    return content;
}

}  // namespace

std::vector<GallerySpecimen> callingControlSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const std::pair<const char *, VexoCallOverlayController::ShowArgs> overlays[] = {
        {"overlay_incoming", incomingArgs()},
        {"overlay_outgoing", outgoingArgs()},
        {"overlay_failed", failedArgs()},
        {"overlay_preview", previewArgs()}};
    for (const auto &[name, args] : overlays) {
        auto *overlay = new OverlayOverPage(theme, args);
        auto frame = specimenFrame(theme, overlay);
        overlay->open();
        specimens.push_back({QString::fromLatin1(name), std::move(frame)});
    }
    specimens.push_back({QStringLiteral("dial_pad"), specimenFrame(theme, new DialPads(theme))});
    specimens.push_back({QStringLiteral("dtmf_keypad"), specimenFrame(theme, new DtmfKeypads(theme))});
    specimens.push_back(
        {QStringLiteral("toolbar_controls"), specimenFrame(theme, new ToolbarControls(theme))});
    specimens.push_back({QStringLiteral("empty_call_area"), specimenFrame(theme, emptyAreas(theme))});
    return specimens;
}

}  // namespace vexo::gallery
