#include "runner/hotkeys/x11/x11_hotkey_platform.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
// XKB's protocol header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runner/hotkeys/core/system_hotkey_platform.h"
#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {

namespace {

constexpr xcb_keysym_t kKeysymKeypadAdd = 0xFFAB;
constexpr xcb_keysym_t kKeysymKeypadSubtract = 0xFFAD;
constexpr xcb_keysym_t kKeysymNumLock = 0xFF7F;
constexpr std::uint8_t kBadAccess = 10;
// Ctrl, Shift, Alt (Mod1) and Super (Mod4): a press with any of them is a chord, not a hotkey.
constexpr std::uint16_t kChordModifiers =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

class EventFdSignal final : public HotkeyStopSignal {
public:
    explicit EventFdSignal(int fd) : fd_(fd) {}
    ~EventFdSignal() override {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

    bool signal(std::uint32_t &systemError) override {
        const std::uint64_t one = 1;
        if (::write(fd_, &one, sizeof one) == sizeof one) return true;
        systemError = 0;
        return false;
    }
    bool close(std::uint32_t &systemError) override {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) == 0) return true;
        systemError = 0;
        return false;
    }

private:
    int fd_;
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *value) {
    return Reply<T>(value, &std::free);
}

struct Connection {
    ~Connection() {
        if (connection) xcb_disconnect(connection);
    }
    xcb_connection_t *connection = nullptr;
};

// One grab thread's view of the server: the keys, the gate's indicator and the grabs.
class GrabSession {
public:
    GrabSession(xcb_connection_t *connection, HotkeyHookRun &run, HotkeyRunPoster &messages)
        : connection_(connection), run_(run), messages_(messages) {}

    // 0, or the code that stops the run before it serves.
    std::uint32_t setUp();
    void serve(int stopFd);
    void tearDown();

private:
    struct BoundKey {
        xcb_keycode_t keycode;
        const ActiveHotkeyBinding *binding;
    };

    std::vector<xcb_keycode_t> keycodesOf(const std::vector<xcb_keysym_t> &keysyms) const;
    std::uint16_t numLockMask() const;
    std::uint32_t grab();
    void ungrab();
    void resyncHeldKeys();
    void onGateChanged(bool open);
    void handle(const xcb_generic_event_t &event);
    const BoundKey *boundKey(xcb_keycode_t keycode) const;

    xcb_connection_t *connection_;
    HotkeyHookRun &run_;
    HotkeyRunPoster &messages_;
    xcb_window_t root_ = 0;
    std::uint8_t xkbFirstEvent_ = 0;
    int indicatorIndex_ = -1;
    bool gateOpen_ = false;
    bool grabbed_ = false;
    std::vector<BoundKey> keys_;
    std::array<std::uint16_t, 4> masks_{};
    std::vector<xcb_keycode_t> keysDown_;
};

std::vector<xcb_keycode_t> GrabSession::keycodesOf(const std::vector<xcb_keysym_t> &keysyms) const {
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto mapping = reply(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    std::vector<xcb_keycode_t> keycodes(keysyms.size(), 0);
    if (!mapping) return keycodes;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (std::size_t wanted = 0; wanted < keysyms.size(); ++wanted) {
        for (int index = 0; index < count * perKeycode && keycodes[wanted] == 0; ++index) {
            if (symbols[index] == keysyms[wanted]) {
                keycodes[wanted] = static_cast<xcb_keycode_t>(setup->min_keycode + index / perKeycode);
            }
        }
    }
    return keycodes;
}

std::uint16_t GrabSession::numLockMask() const {
    const xcb_keycode_t numLock = keycodesOf({kKeysymNumLock})[0];
    if (numLock == 0) return 0;
    auto modifiers =
        reply(xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!modifiers) return 0;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < perModifier; ++slot) {
            if (keycodes[modifier * perModifier + slot] == numLock)
                return static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return 0;
}

std::uint32_t GrabSession::setUp() {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
    auto used =
        reply(xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr));
    if (!xkb || !xkb->present || !used || !used->supported) return kErrorGenFailure;
    xkbFirstEvent_ = xkb->first_event;

    // A held key repeats as presses without releases, so the first press is the only one posted.
    xcb_discard_reply(connection_,
                      xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD,
                                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                          .sequence);
    xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0, 0, nullptr);

    // The same indicator that the window's own hotkeys read, so that both sides agree on the gate.
    static constexpr char kIndicator[] = "Scroll Lock";
    auto atom = reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, sizeof kIndicator - 1, kIndicator), nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) {
        auto indicator = reply(xcb_xkb_get_named_indicator_reply(
            connection_,
            xcb_xkb_get_named_indicator(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                        XCB_XKB_ID_DFLT_XI_ID, atom->atom),
            nullptr));
        if (indicator && indicator->found && indicator->ndx < 32) {
            indicatorIndex_ = indicator->ndx;
            gateOpen_ = indicator->on != 0;
        }
    }

    const auto keycodes = keycodesOf({kKeysymKeypadAdd, kKeysymKeypadSubtract});
    for (const ActiveHotkeyBinding &binding : run_.bindings) {
        const xcb_keycode_t keycode = keycodes[binding.keyIndex == HotkeyKeyIndex::numpadAdd ? 0 : 1];
        if (keycode != 0) keys_.push_back({keycode, &binding});
    }
    const std::uint16_t numLock = numLockMask();
    masks_ = {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};

    if (gateOpen_) {
        resyncHeldKeys();
        return grab();
    }
    xcb_flush(connection_);
    return 0;
}

std::uint32_t GrabSession::grab() {
    std::vector<xcb_void_cookie_t> cookies;
    for (const BoundKey &key : keys_) {
        for (std::size_t index = 0; index < masks_.size(); ++index) {
            // Without Num Lock as a modifier, two of the four masks are the same grab.
            if (masks_[index] == masks_[index ^ 2] && index >= 2) continue;
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, masks_[index], key.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    grabbed_ = true;
    std::uint32_t code = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        auto error = reply(xcb_request_check(connection_, cookie));
        if (error && code == 0)
            code = error->error_code == kBadAccess ? kErrorAccessDenied : kErrorGenFailure;
    }
    if (code != 0) ungrab();
    return code;
}

void GrabSession::ungrab() {
    if (!grabbed_) return;
    grabbed_ = false;
    // An active grab (a key held now) stays until its key is released, so its release stays ours.
    for (const BoundKey &key : keys_) xcb_ungrab_key(connection_, key.keycode, root_, XCB_MOD_MASK_ANY);
    xcb_flush(connection_);
}

void GrabSession::resyncHeldKeys() {
    keysDown_.clear();
    auto keymap = reply(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    if (!keymap) return;
    for (const BoundKey &key : keys_) {
        if (keymap->keys[key.keycode / 8] & (1u << (key.keycode % 8))) keysDown_.push_back(key.keycode);
    }
}

void GrabSession::onGateChanged(bool open) {
    if (open == gateOpen_) return;
    gateOpen_ = open;
    if (!open) {
        ungrab();
        return;
    }
    // A key already held when the gate opens counts as down: it fires only after a new press.
    resyncHeldKeys();
    if (const std::uint32_t code = grab(); code != 0) messages_.reportFailure(code);
}

const GrabSession::BoundKey *GrabSession::boundKey(xcb_keycode_t keycode) const {
    const auto found = std::find_if(keys_.begin(), keys_.end(),
                                    [keycode](const BoundKey &key) { return key.keycode == keycode; });
    return found == keys_.end() ? nullptr : &*found;
}

void GrabSession::handle(const xcb_generic_event_t &event) {
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == xkbFirstEvent_ && event.pad0 == XCB_XKB_INDICATOR_STATE_NOTIFY) {
        const auto &notify = reinterpret_cast<const xcb_xkb_indicator_state_notify_event_t &>(event);
        if (indicatorIndex_ >= 0 && (notify.stateChanged & (1u << indicatorIndex_))) {
            onGateChanged((notify.state & (1u << indicatorIndex_)) != 0);
        }
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto &key = reinterpret_cast<const xcb_key_press_event_t &>(event);
    const BoundKey *bound = boundKey(key.detail);
    // Other keys reach us only while a bound key's grab is active; they are not ours to act on.
    if (!bound) return;
    const auto down = std::find(keysDown_.begin(), keysDown_.end(), key.detail);
    if (type == XCB_KEY_RELEASE) {
        if (down != keysDown_.end()) keysDown_.erase(down);
        return;
    }
    if (down != keysDown_.end()) return;  // auto-repeat
    keysDown_.push_back(key.detail);
    if (!gateOpen_ || run_.stopFlag.load() || (key.state & kChordModifiers) != 0) return;
    messages_.postPressed(bound->binding->id);
}

void GrabSession::serve(int stopFd) {
    std::array<pollfd, 2> waits{{{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stopFd, POLLIN, 0}}};
    while (true) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(connection_)) {
            auto event = reply(raw);
            handle(*event);
        }
        if (xcb_connection_has_error(connection_)) {
            messages_.reportFailure(kErrorGenFailure);
            return;
        }
        waits[0].revents = waits[1].revents = 0;
        const int ready = ::poll(waits.data(), waits.size(), -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            messages_.reportFailure(kErrorGenFailure);
            return;
        }
        if (waits[1].revents != 0) return;
    }
}

void GrabSession::tearDown() {
    if (!xcb_connection_has_error(connection_)) ungrab();
}

}  // namespace

X11HotkeyPlatform::X11HotkeyPlatform(HotkeyMessagePoster &poster, std::string displayName)
    : poster_(poster), displayName_(std::move(displayName)) {}

HotkeyStopSignalResult X11HotkeyPlatform::createStopSignal() {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return {nullptr, errno == ENOMEM ? kErrorNotEnoughMemory : 0};
    return {std::make_unique<EventFdSignal>(fd), 0};
}

void X11HotkeyPlatform::runHookThread(HotkeyHookRun &run) {
    auto &signal = static_cast<EventFdSignal &>(run.stopSignal);
    HotkeyRunPoster messages(&poster_, run.lastWin32Error, run.generation);
    Connection connection;
    connection.connection = xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), nullptr);
    if (xcb_connection_has_error(connection.connection)) {
        run.lastWin32Error.store(kErrorInvalidHandle);
        run.reportInstallResult(false, kErrorInvalidHandle);
        return;
    }
    GrabSession session(connection.connection, run, messages);
    if (const std::uint32_t code = session.setUp(); code != 0) {
        run.lastWin32Error.store(code);
        run.reportInstallResult(false, code);
        return;
    }
    run.reportInstallResult(true, 0);
    session.serve(signal.fd());
    session.tearDown();
}

std::unique_ptr<HotkeyHookPlatform> makeSystemHotkeyPlatform(HotkeyMessagePoster &poster) {
    return std::make_unique<X11HotkeyPlatform>(poster);
}

}  // namespace vexo::hotkeys
