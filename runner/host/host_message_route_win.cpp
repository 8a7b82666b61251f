// The Windows way of the host's own messages: PostMessageW to a message window of the host's own,
// whose callback is the router. Its title is empty, so a second start, which looks for this
// installation's message window by class and title, never takes it for that one. Built only by a
// Windows Qt build.

#include "runner/host/host_services.h"
#include "runner/win32/host_message_window.h"
#include "runner/win32/window_message_poster.h"

namespace vexo {

namespace {

class WindowRoute final : public HostServices::Route {
public:
    explicit WindowRoute(const HostMessageRouter &router) : poster_(nullptr) {
        // A window that cannot be made leaves a poster that refuses every post.
        if (window_.create(std::wstring(), [&router](UINT message, WPARAM wParam, LPARAM lParam) {
                return router.route(message, wParam, lParam);
            })) {
            poster_ = WindowMessagePoster(window_.handle());
        }
    }

    HostMessagePoster &poster() override { return poster_; }

private:
    HostMessageWindow window_;
    WindowMessagePoster poster_;
};

}  // namespace

std::unique_ptr<HostServices::Route> HostServices::makeRoute(engine::Engine &,
                                                             const HostMessageRouter &router) {
    return std::make_unique<WindowRoute>(router);
}

}  // namespace vexo
