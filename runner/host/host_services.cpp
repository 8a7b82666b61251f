#include "runner/host/host_services.h"

namespace vexo {

EngineMessagePoster::EngineMessagePoster(engine::TaskPoster tasks, Delivery deliver)
    : tasks_(std::move(tasks)), deliver_(std::make_shared<const Delivery>(std::move(deliver))) {}

bool EngineMessagePoster::post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return tasks_.post(
        [deliver = deliver_, message, wParam, lParam] { (*deliver)(message, wParam, lParam); });
}

HostServices::HostServices(std::unique_ptr<engine::Engine> engine, QWidget *window, Factories factories)
    : engine_(std::move(engine)) {
    route_ = makeRoute(*engine_, router_);
    const HostServiceContext context{engine_->registrar().messenger(), route_->poster(), window};
    if (factories.probe) {
        probe_ = factories.probe(context);
        router_.setProbe(probe_.get());
    }
    if (factories.hotkeys) {
        hotkeys_ = factories.hotkeys(context);
        router_.setHotkeys(hotkeys_.get());
    }
    if (factories.windowChannel) windowChannel_ = factories.windowChannel(context);
}

HostServices::~HostServices() {
    // The hotkey service and the probe join their threads, which post to route_: it goes after them.
    router_.setHotkeys(nullptr);
    hotkeys_.reset();
    router_.setProbe(nullptr);
    probe_.reset();
    windowChannel_.reset();
    engine_.reset();
    route_.reset();
}

}  // namespace vexo
