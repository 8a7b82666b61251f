// The Linux way of the host's own messages: tasks on the engine's thread.

#include "runner/host/host_services.h"

namespace vexo {

namespace {

class EngineRoute final : public HostServices::Route {
public:
    EngineRoute(engine::Engine &engine, const HostMessageRouter &router)
        : poster_(engine.registrar().taskPoster(),
                  [&router](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
                      router.route(message, wParam, lParam);
                  }) {}

    HostMessagePoster &poster() override { return poster_; }

private:
    EngineMessagePoster poster_;
};

}  // namespace

std::unique_ptr<HostServices::Route> HostServices::makeRoute(engine::Engine &engine,
                                                             const HostMessageRouter &router) {
    return std::make_unique<EngineRoute>(engine, router);
}

}  // namespace vexo
