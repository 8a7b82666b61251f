#include "updater/core/manifest_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "updater/core/updater_error.h"

namespace vexo::updater {
namespace {

// A server's body as the reader sees it: each step is one read's result and how long it took on the
// tick clock.
struct Step {
    std::optional<std::size_t> bytes;  // nothing: the read fails
    std::uint64_t tookMs = 1;
};

struct ScriptedBody {
    std::deque<Step> steps;
    std::uint64_t now = 5000;
    std::size_t reads = 0;
    std::size_t largestAsk = 0;

    std::string run() {
        return readManifestBody(
            [this](std::span<char> buffer) -> std::optional<std::size_t> {
                ++reads;
                largestAsk = std::max(largestAsk, buffer.size());
                if (steps.empty()) return 0;
                const Step step = steps.front();
                steps.pop_front();
                now += step.tookMs;
                if (!step.bytes) return std::nullopt;
                const auto count = std::min(*step.bytes, buffer.size());
                std::fill_n(buffer.begin(), count, 'x');
                return count;
            },
            [this] { return now; });
    }
};

std::u16string failure(ScriptedBody &body) {
    try {
        body.run();
        return {};
    } catch (const UpdaterError &error) {
        return error.text();
    }
}

// Full chunks of 8192 bytes and a last one, for a body of the given size, then the end.
std::deque<Step> chunks(std::size_t size) {
    std::deque<Step> steps;
    for (; size > 0; size -= std::min<std::size_t>(size, 8192))
        steps.push_back({std::min<std::size_t>(size, 8192)});
    steps.push_back({0});
    return steps;
}

TEST(ManifestBody, ReadsTheWholeBodyInChunksOfAtMost8192Bytes) {
    ScriptedBody body{chunks(20000)};
    EXPECT_EQ(body.run().size(), 20000u);
    EXPECT_EQ(body.largestAsk, 8192u);
}

TEST(ManifestBody, AcceptsExactlyTheLimitAndNotOneByteMore) {
    ScriptedBody exact{chunks(1048576)};
    EXPECT_EQ(exact.run().size(), 1048576u);
    ScriptedBody over{chunks(1048577)};
    EXPECT_EQ(failure(over), u"Update manifest exceeds size limit.");
}

TEST(ManifestBody, FailsOnAnEmptyBodyAndOnAFailedRead) {
    ScriptedBody empty{{{0}}};
    EXPECT_EQ(failure(empty), u"Update manifest is empty.");
    ScriptedBody interrupted{{{8192}, {std::nullopt}}};
    EXPECT_EQ(failure(interrupted), u"Update download was interrupted.");
}

TEST(ManifestBody, ASlowBodyTimesOutAfterSixtySecondsInAllEvenWhenEachReadIsQuick) {
    // 100 bytes every 2 s: no read comes near the receive time-out, but the body never ends in time.
    std::deque<Step> trickle(40, Step{100, 2000});
    ScriptedBody slow{trickle};
    EXPECT_EQ(failure(slow), u"Update manifest download timed out.");
    EXPECT_EQ(slow.reads, 30u) << "the deadline is taken once, before the first read";

    std::deque<Step> inTime(29, Step{100, 2000});
    inTime.push_back({0});
    ScriptedBody justInTime{inTime};
    EXPECT_EQ(justInTime.run().size(), 2900u);
}

}  // namespace
}  // namespace vexo::updater
