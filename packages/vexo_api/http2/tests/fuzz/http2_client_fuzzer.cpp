// Arbitrary server bytes reach a client with open streams: nothing may crash, and every stream ends
// exactly once.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_api/http2/keep_alive_http2_client.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;

class ScriptedChannel final : public api::Http2ByteChannel {
public:
    explicit ScriptedChannel(Events *&slot) : slot_(slot) {}
    void open(Events events) override {
        events_ = std::move(events);
        slot_ = &events_;
    }
    void write(QByteArrayView) override {}
    qint64 pendingBytes() const override { return 0; }
    void close() override { slot_ = nullptr; }
    void abort() override { slot_ = nullptr; }

private:
    Events events_;
    Events *&slot_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    async::FakeScheduler scheduler;
    api::Http2ByteChannel::Events *events = nullptr;
    std::vector<int> ends(3, 0);
    {
        auto client = api::createKeepAliveHttp2Client(
            scheduler,
            {.channelFactory = [&](const api::Http2Origin &) -> std::unique_ptr<api::Http2ByteChannel> {
                return std::make_unique<ScriptedChannel>(events);
            }});
        for (int i = 0; i < 3; ++i) {
            client.request({.url = QUrl("http://fuzz.test/svc/M"), .body = "x"},
                           {.onData = [](QByteArrayView) {},
                            .onEnd = [&ends, i](const api::Http2StreamEnd &) { ++ends[i]; }});
        }
        if (events && events->up) events->up();
        scheduler.flushMicrotasks();
        // The input arrives in reads of a size its first byte chooses.
        const std::size_t chunk = size > 0 ? 1 + data[0] % 64 : 1;
        for (std::size_t offset = size > 0 ? 1 : 0; offset < size && events; offset += chunk) {
            const auto n = std::min(chunk, size - offset);
            if (events->received) {
                events->received(
                    QByteArray(reinterpret_cast<const char *>(data + offset), static_cast<qsizetype>(n)));
            }
            scheduler.flushMicrotasks();
        }
        // PINGs go unanswered from here on, so the connection ends by time at the latest.
        scheduler.advance(100s);
    }
    scheduler.advance(1s);
    for (int count : ends) {
        if (count != 1) std::abort();
    }
    return 0;
}
