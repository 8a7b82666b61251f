#pragma once

// How tests against a real peer (Kamailio) wait: they run the event loop of the code under test
// until a condition holds or a bound passes, and check the result. Never a fixed sleep: the wait
// ends as soon as the condition holds, and the bound is loose, so a loaded machine only makes it
// slower. The condition is checked after every batch of handlers, so a benchmark that measures
// through it loses no more than one handler's time.
//
//     auto started = session.start(kamailio.wsUri());
//     ASSERT_TRUE(vexo::testing::runLoopUntil(loop, [&] { return started.isCompleted(); }));
//
// Call it on the thread that owns the loop; it returns whether the condition holds.

#include <boost/asio/io_context.hpp>
#include <chrono>

namespace vexo::testing {

template <class Condition>
bool runLoopUntil(boost::asio::io_context &loop, Condition &&condition,
                  std::chrono::steady_clock::duration bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        loop.restart();
        loop.run_one_for(std::chrono::milliseconds(10));
        loop.poll();
    }
    return condition();
}

}  // namespace vexo::testing
