#pragma once

// The host's services, made after its plugins in the order audio marker probe, hotkey service,
// window channel, and destroyed (once the application's shutdown is over) in the order hotkey
// service, probe, window channel, then the engine, which the services own with them: so the hook
// and capture threads are joined and the channels removed before the engine and its plugins go.
// An empty factory leaves its slot empty. The host's own messages that the services' threads post
// (poster()) reach router() on the UI thread, which hands them to the probe and the hotkey service:
//   - Linux: a task on the engine's thread (EngineMessagePoster);
//   - Windows: PostMessageW to a message window of the host's own (host_message_route_win.cpp).
// UI thread only.
//
//     HostServices services(std::move(engine), &window, {
//         .hotkeys = [](const HostServiceContext &context) { return makeHotkeys(context); },
//         .windowChannel = [](const HostServiceContext &context) {
//             return std::make_unique<HostWindowChannel>(context.messenger, context.window); },
//     });

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/engine/engine.h"
#include "runner/win32/host_message_poster.h"
#include "runner/win32/host_message_router.h"

namespace vexo {

// What a service is made with. The messenger is the host's side of the engine; the poster is
// thread-safe and outlives the service; the window is the main window.
struct HostServiceContext {
    engine::BinaryMessenger &messenger;
    HostMessagePoster &poster;
    QWidget *window;
};

// The Linux poster: each message is a task on the engine's thread that hands it to `deliver`; false
// once the engine is gone (a message queued before then does not run either).
class EngineMessagePoster final : public HostMessagePoster {
public:
    using Delivery = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;

    EngineMessagePoster(engine::TaskPoster tasks, Delivery deliver);
    bool post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    engine::TaskPoster tasks_;
    std::shared_ptr<const Delivery> deliver_;
};

class HostServices {
public:
    template <typename Service>
    using Factory = std::function<std::unique_ptr<Service>(const HostServiceContext &)>;
    struct Factories {
        Factory<HostProbeService> probe;
        Factory<HostHotkeyService> hotkeys;
        Factory<HostService> windowChannel;
    };

    HostServices(std::unique_ptr<engine::Engine> engine, QWidget *window, Factories factories);
    ~HostServices();
    HostServices(const HostServices &) = delete;
    HostServices &operator=(const HostServices &) = delete;

    engine::Engine &engine() const { return *engine_; }
    HostMessagePoster &poster() const { return route_->poster(); }
    const HostMessageRouter &router() const { return router_; }

    // The system's way from the poster to the router (host_message_route*.cpp).
    class Route {
    public:
        virtual ~Route() = default;
        virtual HostMessagePoster &poster() = 0;
    };

private:
    static std::unique_ptr<Route> makeRoute(engine::Engine &engine, const HostMessageRouter &router);

    HostMessageRouter router_;
    std::unique_ptr<Route> route_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<HostService> windowChannel_;
    std::unique_ptr<HostProbeService> probe_;
    std::unique_ptr<HostHotkeyService> hotkeys_;
};

}  // namespace vexo
