#include "platform/value/value_codec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <string>

#include "platform/errors/errors.h"

namespace vexo::value {
namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// `depth` lists inside one another around an integer.
Value nested(int depth) {
    Value value = 1;
    for (int i = 0; i < depth; ++i) value = Value::list({value});
    return value;
}

TEST(ValueCodec, EveryKindRoundTrips) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<std::pair<QString, Value>> large;
    for (int i = 0; i < 300; ++i) large.emplace_back(QStringLiteral("key%1").arg(i), i);
    for (const Value &value : std::initializer_list<Value>{
             Value(),
             true,
             false,
             0,
             -1,
             2147483647,
             -2147483647 - 1,
             qint64{2147483648},
             std::numeric_limits<qint64>::min(),
             std::numeric_limits<qint64>::max(),
             0.0,
             -0.0,
             1.5,
             nan,
             infinity,
             -infinity,
             std::numeric_limits<double>::denorm_min(),
             "",
             "ascii",
             QStringLiteral("Привет, 世界 \U0001F600"),
             QString(QChar(0xfeff)) + "bom",
             QString(QChar(0)),
             QByteArray(),
             QByteArray("\x00\xff\x80", 3),
             QByteArray(1000, 'z'),
             Value::list({}),
             Value::list({1, "two", Value::list({3.0}), Value::map({{"k", nullptr}})}),
             Value::map({}),
             Value::map({{"", 1}, {"b", Value::list({})}, {"a", QByteArray("x")}}),
             Value::map(large),
             nested(kDefaultMaxDepth)}) {
        SCOPED_TRACE(value.debugText().left(200).toStdString());
        const QByteArray bytes = encodeValue(value);
        EXPECT_EQ(decodeValue(bytes), value);
        if (value.isDouble()) {
            EXPECT_EQ(std::signbit(decodeValue(bytes).asDouble()), std::signbit(value.asDouble()));
        }
    }
}

TEST(ValueCodec, WritesTheDocumentedBytes) {
    struct Case {
        Value value;
        const char *bytes;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Value(), "00"},
             {false, "01"},
             {true, "02"},
             {-2, "03feffffff"},
             {qint64{1} << 32, "040000000001000000"},
             {1.0, "05000000000000f03f"},
             {"é", "0602c3a9"},
             {QByteArray("\x01\x02", 2), "07020102"},
             {QByteArray(200, 'a'), nullptr},
             {Value::list({nullptr, true}), "08020002"},
             {Value::map({{"a", 1}, {"b", Value()}}), "090201610301000000016200"},
         }) {
        SCOPED_TRACE(c.value.debugText().left(60).toStdString());
        if (c.bytes == nullptr) {
            EXPECT_EQ(encodeValue(c.value).left(3), hex("07c801"));  // 200 as a two-byte varint
        } else {
            EXPECT_EQ(encodeValue(c.value), hex(c.bytes));
        }
    }
}

TEST(ValueCodec, AcceptsA64BitEncodingOfASmallInteger) {
    EXPECT_EQ(decodeValue(hex("040500000000000000")), Value(5));
}

TEST(ValueCodec, MalformedInputFailsWithTheOffsetOfTheFault) {
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 offset;
        const char *message;
    };
    QByteArray deep;
    for (int i = 0; i <= kDefaultMaxDepth; ++i) deep += hex("0801");
    deep += hex("00");
    for (const Case &c : std::initializer_list<Case>{
             {"empty", QByteArray(), 0, "Unexpected end of input"},
             {"unknown tag", hex("0a"), 0, "Unknown value tag 0x0a"},
             {"unknown tag inside a list", hex("080200ff"), 3, "Unknown value tag 0xff"},
             {"truncated int32", hex("030102"), 0, "Unexpected end of input: 4 bytes needed, 2 left"},
             {"truncated double", hex("05000000"), 0, "Unexpected end of input: 8 bytes needed, 3 left"},
             {"string longer than the input", hex("06056162"), 0,
              "Text length 5 does not fit in the 2 bytes left"},
             {"bytes longer than the input", hex("0703aa"), 0,
              "Byte length 3 does not fit in the 1 bytes left"},
             {"truncated varint", hex("0680"), 2, "Unexpected end of input"},
             {"overlong varint", hex("06800000"), 1, "Varint is not in its shortest form"},
             {"varint above 64 bits", hex("07ffffffffffffffffff02"), 1, "Varint does not fit in 64 bits"},
             {"huge declared list", hex("07ffffffffffffffff7f"), 0,
              "Byte length 9223372036854775807 does not fit in the 0 bytes left"},
             {"huge declared list count", hex("08ffffffff0f00"), 0,
              "List count 4294967295 does not fit in the 1 bytes left"},
             {"map count past the pairs left", hex("0902016100"), 0,
              "Map count 2 does not fit in the 3 bytes left"},
             {"list count past the bytes left", hex("08030000"), 0,
              "List count 3 does not fit in the 2 bytes left"},
             {"list element past the end", hex("08020601"), 2,
              "Text length 1 does not fit in the 0 bytes left"},
             {"invalid UTF-8 in a string", hex("060361ff62"), 3, "Invalid UTF-8 byte"},
             {"overlong UTF-8", hex("0602c0af"), 2, "Invalid UTF-8 byte"},
             {"UTF-8 surrogate", hex("0603eda080"), 3, "Encoded surrogate"},
             {"truncated UTF-8 sequence", hex("0602e282"), 4, "Unfinished UTF-8 octet sequence"},
             {"invalid UTF-8 in a key", hex("090102c3280000"), 4, "Missing extension byte"},
             {"repeated map key", hex("0902016100016101"), 5, "Repeated map key \"a\""},
             {"trailing bytes", hex("0000"), 1, "Unexpected bytes after the end of the message"},
             {"nesting too deep", deep, 2 * kDefaultMaxDepth, "Nesting deeper than 64 levels"},
         }) {
        SCOPED_TRACE(c.name);
        try {
            const Value value = decodeValue(c.bytes);
            ADD_FAILURE() << "decoded " << value.debugText().toStdString();
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.offset(), c.offset);
        }
    }
}

// Sanitizers reserve far more address space than any bound a test could set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceCanBeBounded = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kAddressSpaceCanBeBounded = false;
#else
constexpr bool kAddressSpaceCanBeBounded = true;
#endif
#else
constexpr bool kAddressSpaceCanBeBounded = true;
#endif

qint64 addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    }
    return 0;
}

// Exits with 0 when decoding `bytes` fails with a format error within `room` more bytes of address
// space, 2 when memory ran out first.
[[noreturn]] void decodeWithinBoundedAddressSpace(const QByteArray &bytes, qint64 room) {
    const auto bound = static_cast<rlim_t>(addressSpaceInUse() + room);
    const rlimit limit{bound, bound};
    setrlimit(RLIMIT_AS, &limit);
    try {
        (void)decodeValue(bytes);
    } catch (const FormatError &) {
        std::_Exit(0);
    } catch (const std::bad_alloc &) {
        std::_Exit(2);
    }
    std::_Exit(1);
}

// Every level of a deep nest may declare as many elements as there are bytes left; memory must
// follow what is actually decoded, not what each level declares.
TEST(ValueCodec, DeclaredCountsOfANestDoNotAddUpToAnAllocation) {
    if (!kAddressSpaceCanBeBounded)
        GTEST_SKIP() << "the address space of a sanitizer build cannot be bounded";
    constexpr qint64 kFiller = 1 << 18;
    QByteArray hostile;
    for (int level = 1; level < kDefaultMaxDepth; ++level) {
        ValueWriter header;
        header.writeByte(0x08);
        // As many elements as the bytes after this header (4 bytes per header below it).
        quint64 count = kFiller + 4 * (kDefaultMaxDepth - 1 - level);
        do {
            header.writeByte((count & 0x7f) | (count >= 0x80 ? 0x80 : 0));
            count >>= 7;
        } while (count != 0);
        hostile += header.take();
    }
    hostile += QByteArray(kFiller, '\0');
    EXPECT_EXIT(decodeWithinBoundedAddressSpace(hostile, 64 * kFiller + (128 << 20)),
                ::testing::ExitedWithCode(0), "");
}

TEST(ValueCodec, TheDepthLimitIsAdjustable) {
    const QByteArray bytes = encodeValue(nested(3));
    EXPECT_EQ(decodeValue(bytes, {.maxDepth = 3}), nested(3));
    EXPECT_THROW(decodeValue(bytes, {.maxDepth = 2}), FormatError);
}

TEST(ValueCodec, RefusesToEncodeWhatCannotBeDecoded) {
    EXPECT_THROW(encodeValue(nested(kDefaultMaxDepth + 1)), ArgumentError);
    class Endpoint : public PortEndpoint {
        void deliver(Value) override {}
    };
    EXPECT_THROW(encodeValue(Value::list({PortHandle(std::make_shared<Endpoint>())})), ArgumentError);
}

TEST(ValueCodec, AnUnpairedSurrogateIsWrittenAsTheReplacementCharacter) {
    const QString broken = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b");
    EXPECT_EQ(decodeValue(encodeValue(broken)), Value(QStringLiteral("a\uFFFDb")));
}

}  // namespace
}  // namespace vexo::value
