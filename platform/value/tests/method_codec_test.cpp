#include "platform/value/method_codec.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/errors.h"

namespace vexo::value {
namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

TEST(MethodCodec, MethodCallsRoundTrip) {
    for (const MethodCall &call : std::initializer_list<MethodCall>{
             {"backend.v1.describe", Value()},
             {"call.v1.createOffer", Value::map({{"protocolVersion", 2}, {"requestId", qint64{1} << 40}})},
             {"", Value::list({"x"})},
         }) {
        EXPECT_EQ(decodeMethodCall(encodeMethodCall(call)), call);
    }
    EXPECT_EQ(encodeMethodCall({"go", 1}), hex("0602676f0301000000"));
}

TEST(MethodCodec, TheThreeReplyKindsRoundTripAndStayApart) {
    const std::vector<MethodReply> replies{
        MethodReply::success(),
        MethodReply::success(Value::map({{"availability", "available"}})),
        MethodReply::failure("invalid_argument", "Invalid microphone request."),
        MethodReply::failure("cancelled", std::nullopt, Value::map({{"requestId", 4}})),
        MethodReply::notImplemented(),
    };
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decodeReply(encodeReply(replies[i])), replies[i]);
        for (std::size_t j = 0; j < replies.size(); ++j) {
            if (i != j) {
                EXPECT_NE(encodeReply(replies[i]), encodeReply(replies[j]));
            }
        }
    }
    EXPECT_EQ(encodeReply(MethodReply::success(true)), hex("0002"));
    EXPECT_EQ(encodeReply(MethodReply::failure("x", "m")), hex("01060178 06016d 00"));
    EXPECT_EQ(encodeReply(MethodReply::notImplemented()), hex("02"));
}

TEST(MethodCodec, EventEnvelopesRoundTrip) {
    for (const EventEnvelope &envelope : std::initializer_list<EventEnvelope>{
             EventEnvelope::event(Value::map({{"sequence", 1}})),
             EventEnvelope::event(Value()),
             EventEnvelope::failure("listen_refused", "Not now.", Value()),
             EventEnvelope::endOfStream(),
         }) {
        EXPECT_EQ(decodeEvent(encodeEvent(envelope)), envelope);
    }
    EXPECT_EQ(encodeEvent(EventEnvelope::endOfStream()), hex("03"));
}

TEST(MethodCodec, MalformedEnvelopesFailWithTheOffset) {
    struct Case {
        const char *name;
        std::function<void()> decode;
        qint64 offset;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"empty reply", [] { decodeReply({}); }, 0, "Unexpected end of input"},
             {"unknown reply envelope", [] { decodeReply(hex("7f")); }, 0, "Unknown reply envelope 0x7f"},
             {"end of stream is no reply", [] { decodeReply(hex("03")); }, 0, "Unknown reply envelope 0x03"},
             {"not implemented is no event", [] { decodeEvent(hex("02")); }, 0,
              "Unknown event envelope 0x02"},
             {"success without a result", [] { decodeReply(hex("00")); }, 1, "Unexpected end of input"},
             {"error code not a string", [] { decodeReply(hex("01030100000000 00")); }, 1,
              "Error code must be a string"},
             {"error message not a string", [] { decodeReply(hex("01060178 02 00")); }, 4,
              "Error message must be a string or null"},
             {"error without details", [] { decodeEvent(hex("01060178 00")); }, 5, "Unexpected end of input"},
             {"trailing bytes after a reply", [] { decodeReply(hex("020000")); }, 1,
              "Unexpected bytes after the end of the message"},
             {"method name not a string", [] { decodeMethodCall(hex("0000")); }, 0,
              "Method name must be a string"},
             {"method call without arguments", [] { decodeMethodCall(hex("0602676f")); }, 4,
              "Unexpected end of input"},
         }) {
        SCOPED_TRACE(c.name);
        try {
            c.decode();
            ADD_FAILURE() << "decoded";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.offset(), c.offset);
        }
    }
}

}  // namespace
}  // namespace vexo::value
