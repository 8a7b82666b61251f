#include "vexo_api/connect/answer_buffers.h"

#include <gtest/gtest.h>

namespace vexo::api {
namespace {

constexpr qsizetype large = 1 << 20;

// An answer as the transport builds it: grown through the buffers, then kept as it is handed on.
QByteArray answer(AnswerBuffers &buffers, char fill, qsizetype size = large) {
    QByteArray body = buffers.grow(QByteArray(), size);
    body.append(QByteArray(size, fill));
    buffers.keep(body);
    return body;
}

TEST(AnswerBuffers, ALargeAnswerDroppedByItsCallerLendsItsStorageToTheNextOne) {
    auto buffers = std::make_shared<AnswerBuffers>();
    auto running = buffers->begin();
    auto first = std::make_unique<AnswerBuffers::Lease>(buffers);
    QByteArray body = answer(*buffers, 'a');
    first.reset();
    const char *storage = body.constData();
    body = {};

    QByteArray partial("head");
    QByteArray next = buffers->grow(partial, large);
    EXPECT_EQ(next.constData(), storage);
    EXPECT_EQ(next, "head");  // what had arrived is carried over
    EXPECT_GE(next.capacity(), large);
    EXPECT_EQ(buffers->keptCount(), 0u);
}

TEST(AnswerBuffers, AnAnswerItsCallerStillHoldsIsNeverWrittenOver) {
    auto buffers = std::make_shared<AnswerBuffers>();
    auto running = buffers->begin();
    const QByteArray held = answer(*buffers, 'a');

    QByteArray next = buffers->grow(QByteArray(), large);
    EXPECT_NE(next.constData(), held.constData());
    next.append(QByteArray(large, 'b'));
    EXPECT_EQ(held, QByteArray(large, 'a'));
}

TEST(AnswerBuffers, SmallAnswersAndBuffersWithRoomEnoughPassUnchanged) {
    auto buffers = std::make_shared<AnswerBuffers>();
    auto running = buffers->begin();
    answer(*buffers, 'a');  // kept, and free once the temporary is gone

    QByteArray small("abc");
    EXPECT_EQ(buffers->grow(small, 64).constData(), small.constData());
    QByteArray roomy;
    roomy.reserve(2 * large);
    EXPECT_EQ(buffers->grow(roomy, large).constData(), roomy.constData());
    buffers->keep(QByteArray(1000, 's'));
    EXPECT_EQ(buffers->keptCount(), 1u);
}

TEST(AnswerBuffers, TheLastCallToEndLetsGoOfEveryKeptBuffer) {
    auto buffers = std::make_shared<AnswerBuffers>();
    auto one = buffers->begin();
    auto two = buffers->begin();
    const QByteArray a = answer(*buffers, 'a');
    const QByteArray b = answer(*buffers, 'b');
    EXPECT_EQ(buffers->keptCount(), 2u);
    one.reset();
    EXPECT_EQ(buffers->keptCount(), 2u);
    two.reset();
    EXPECT_EQ(buffers->keptCount(), 0u);
}

TEST(AnswerBuffers, KeepsABoundedNumberAndTheSameStorageOnce) {
    auto buffers = std::make_shared<AnswerBuffers>();
    auto running = buffers->begin();
    const QByteArray body = answer(*buffers, 'a');
    buffers->keep(body);
    EXPECT_EQ(buffers->keptCount(), 1u);
    std::vector<QByteArray> held;
    for (std::size_t i = 0; i < AnswerBuffers::maxKept + 4; ++i) held.push_back(answer(*buffers, 'c'));
    EXPECT_EQ(buffers->keptCount(), AnswerBuffers::maxKept);
}

}  // namespace
}  // namespace vexo::api
