#include "vexo_operator_hotkeys/presentation/operator_hotkey_focus_listener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace vexo {

namespace {

struct NativeKey {
    quint32 scanCode;
    OperatorHotkeyKey key;
};

// The scan codes of the four physical keys (USB HID usages 0x57, 0x56, 0x2E and 0x2D): X11 keycodes
// under XKB's evdev rules, Windows set-1 scan codes.
#if defined(Q_OS_WIN)
constexpr NativeKey nativeKeys[] = {{0x4E, OperatorHotkeyKey::numpadAdd},
                                    {0x4A, OperatorHotkeyKey::numpadSubtract},
                                    {0x0D, OperatorHotkeyKey::equal},
                                    {0x0C, OperatorHotkeyKey::minus}};
#else
constexpr NativeKey nativeKeys[] = {{86, OperatorHotkeyKey::numpadAdd},
                                    {82, OperatorHotkeyKey::numpadSubtract},
                                    {21, OperatorHotkeyKey::equal},
                                    {20, OperatorHotkeyKey::minus}};
#endif

}  // namespace

std::optional<OperatorHotkeyKey> operatorHotkeyKeyOf(const QKeyEvent &event) {
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
        case Qt::Key_Plus:
            if (keypad) return OperatorHotkeyKey::numpadAdd;
            break;
        case Qt::Key_Minus:
            return keypad ? OperatorHotkeyKey::numpadSubtract : OperatorHotkeyKey::minus;
        case Qt::Key_Equal:
            if (!keypad) return OperatorHotkeyKey::equal;
            break;
        default:
            break;
    }
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode == 0) return std::nullopt;
    for (const auto &native : nativeKeys) {
        if (native.scanCode == scanCode) return native.key;
    }
    return std::nullopt;
}

OperatorHotkeyFocusListener::OperatorHotkeyFocusListener(std::shared_ptr<OperatorHotkeyController> controller,
                                                         std::shared_ptr<const KeyboardLockState> locks,
                                                         OperatorHotkeyPlatform platform,
                                                         OperatorHotkeyPlatformProfile profile, bool enabled,
                                                         QWidget *child, QWidget *parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      locks_(std::move(locks)),
      platform_(platform),
      profile_(std::move(profile)),
      enabled_(enabled),
      resolver_(enabled_, profile_),
      child_(child) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
}

OperatorHotkeyFocusListener::~OperatorHotkeyFocusListener() {
    removeFilter();
}

void OperatorHotkeyFocusListener::setConfiguration(OperatorHotkeyPlatform platform,
                                                   OperatorHotkeyPlatformProfile profile, bool enabled) {
    if (platform == platform_ && profile == profile_ && enabled == enabled_) return;
    platform_ = platform;
    profile_ = std::move(profile);
    enabled_ = enabled;
    resolver_ = OperatorHotkeyFocusedChordResolver(enabled_, profile_);
}

void OperatorHotkeyFocusListener::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    installFilter();
}

void OperatorHotkeyFocusListener::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    removeFilter();
}

void OperatorHotkeyFocusListener::installFilter() {
    if (filterInstalled_ || !qApp) return;
    qApp->installEventFilter(this);
    filterInstalled_ = true;
}

void OperatorHotkeyFocusListener::removeFilter() {
    if (!filterInstalled_) return;
    if (qApp) qApp->removeEventFilter(this);
    filterInstalled_ = false;
}

std::optional<OperatorHotkeyAction> OperatorHotkeyFocusListener::match(const QKeyEvent &event) const {
    if (event.isAutoRepeat() || !resolver_.enabled()) return std::nullopt;
    const auto key = operatorHotkeyKeyOf(event);
    if (!key) return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool gated = resolver_.activationGate() == OperatorHotkeyActivationGate::scrollLock;
    return resolver_.resolve(*key, {.control = modifiers.testFlag(Qt::ControlModifier),
                                    .alt = modifiers.testFlag(Qt::AltModifier),
                                    .meta = modifiers.testFlag(Qt::MetaModifier),
                                    .shift = modifiers.testFlag(Qt::ShiftModifier),
                                    .scrollLockOn = gated && locks_ && locks_->scrollLockOn()});
}

bool OperatorHotkeyFocusListener::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto action = match(*static_cast<QKeyEvent *>(event));
    if (!action) return QWidget::eventFilter(watched, event);
    event->accept();
    // The override only keeps a shortcut from taking the key; the press that follows is the one.
    if (type == QEvent::KeyPress && controller_)
        controller_->dispatch(*action, OperatorHotkeySource::focused).ignore();
    return true;
}

}  // namespace vexo
