#include "platform/value/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/errors/errors.h"

namespace vexo::value {
namespace {

class NullEndpoint : public PortEndpoint {
public:
    void deliver(Value message) override { last = std::move(message); }
    Value last;
};

PortHandle makePort() {
    return PortHandle(std::make_shared<NullEndpoint>());
}

TEST(Value, BuildsAMessageInOneExpression) {
    const Value message = Value::map({{"type", "ready"},
                                      {"protocolVersion", 3},
                                      {"nested", Value::map({{"ok", true}, {"none", nullptr}})},
                                      {"items", Value::list({1, 2.5, "x", QByteArray("\x01\x02", 2)})}});
    EXPECT_EQ(message.find("type")->asString(), "ready");
    EXPECT_EQ(message.find("protocolVersion")->asInt(), 3);
    EXPECT_TRUE(message.find("nested")->find("ok")->asBool());
    EXPECT_TRUE(message.find("nested")->find("none")->isNull());
    EXPECT_EQ(message.find("items")->asList().at(3).asBytes(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(message.find("missing"), nullptr);
    EXPECT_EQ(Value(3).find("type"), nullptr);
}

TEST(Value, EachConstructorGivesItsKind) {
    struct Case {
        Value value;
        Value::Kind kind;
    };
    const PortHandle port = makePort();
    for (const Case &c : std::initializer_list<Case>{
             {Value(), Value::Kind::null},
             {Value(nullptr), Value::Kind::null},
             {Value(false), Value::Kind::boolean},
             {Value(7), Value::Kind::integer},
             {Value(qint64{1} << 40), Value::Kind::integer},
             {Value(7L), Value::Kind::integer},
             {Value(7u), Value::Kind::integer},
             {Value(std::size_t{7}), Value::Kind::integer},
             {Value(1.0), Value::Kind::floating},
             {Value(1.5f), Value::Kind::floating},
             {Value("text"), Value::Kind::string},
             {Value(QStringLiteral("text")), Value::Kind::string},
             {Value(QByteArray("raw")), Value::Kind::bytes},
             {Value::list({}), Value::Kind::list},
             {Value::map({}), Value::Kind::map},
             {Value(port), Value::Kind::port},
             {Value(std::optional<QString>()), Value::Kind::null},
             {Value(std::optional<QString>(QStringLiteral("x"))), Value::Kind::string},
         }) {
        SCOPED_TRACE(c.value.debugText().toStdString());
        EXPECT_EQ(c.value.kind(), c.kind);
    }
}

TEST(Value, AWrongKindIsATypeErrorNamingTheKindFound) {
    struct Case {
        std::function<void()> access;
        const char *message;
    };
    const Value integer(3);
    const Value text("x");
    const Value null;
    for (const Case &c : std::initializer_list<Case>{
             {[&] { text.asInt(); }, "Expected an int but found a string."},
             {[&] { integer.asString(); }, "Expected a string but found an int."},
             {[&] { integer.asDouble(); }, "Expected a double but found an int."},
             {[&] { Value(1.0).asInt(); }, "Expected an int but found a double."},
             {[&] { null.asBool(); }, "Expected a bool but found null."},
             {[&] { text.asBytes(); }, "Expected a bytes but found a string."},
             {[&] { Value::map({}).asList(); }, "Expected a list but found a map."},
             {[&] { Value::list({}).asMap(); }, "Expected a map but found a list."},
             {[&] { integer.asPort(); }, "Expected a port but found an int."},
         }) {
        SCOPED_TRACE(c.message);
        try {
            c.access();
            ADD_FAILURE() << "no error";
        } catch (const TypeError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(Value, AnUnsignedIntegerAboveTheSignedRangeIsRefused) {
    EXPECT_EQ(Value(std::numeric_limits<quint64>::max() >> 1).asInt(), std::numeric_limits<qint64>::max());
    EXPECT_THROW((void)Value(std::numeric_limits<quint64>::max()), ArgumentError);
}

TEST(Value, EqualityIsDeepStrictAndOrdered) {
    const PortHandle port = makePort();
    EXPECT_EQ(Value::map({{"a", Value::list({1, "b"})}}), Value::map({{"a", Value::list({1, "b"})}}));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value("1"), Value(QByteArray("1")));
    EXPECT_NE(Value(), Value(false));
    EXPECT_NE(Value::map({{"a", 1}, {"b", 2}}), Value::map({{"b", 2}, {"a", 1}}));
    EXPECT_NE(Value::list({1, 2}), Value::list({1, 2, 3}));
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    EXPECT_EQ(Value(0.0), Value(-0.0));
    EXPECT_EQ(Value(port), Value(port));
    EXPECT_NE(Value(port), Value(makePort()));
}

TEST(Value, ARepeatedMapKeyKeepsItsPlaceAndTakesTheLastValue) {
    for (int size : {3, 20}) {
        std::vector<std::pair<QString, Value>> entries;
        for (int i = 0; i < size; ++i) entries.emplace_back(QString::number(i), i);
        entries.emplace_back(QStringLiteral("1"), "again");
        const Value map = Value::map(entries);
        ASSERT_EQ(map.asMap().size(), size);
        EXPECT_EQ(map.asMap().entries().at(1).second, Value("again"));
        EXPECT_EQ(*map.find("1"), Value("again"));
        EXPECT_EQ(*map.find(QString::number(size - 1)), Value(size - 1));
        EXPECT_EQ(map.find(QString::number(size)), nullptr);
    }
}

TEST(Value, DebugTextIsReadableAndUnambiguous) {
    const PortHandle port = makePort();
    struct Case {
        Value value;
        QString text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Value(), "null"},
             {Value(true), "true"},
             {Value(-12), "-12"},
             {Value(1.0), "1.0"},
             {Value(0.1), "0.1"},
             {Value(1e300), "1e+300"},
             {Value(std::nan("")), "NaN"},
             {Value(-std::numeric_limits<double>::infinity()), "-Infinity"},
             {Value("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")"},
             {Value(QByteArray("\x0a\x1b", 2)), "bytes[0a1b]"},
             {Value(QByteArray(40, 'x')), "bytes[" + QStringLiteral("78").repeated(32) + "... 40 bytes]"},
             {Value::list({1, "x", Value::list({})}), R"([1, "x", []])"},
             {Value::map({{"type", "ready"}, {"n", nullptr}}), R"({"type": "ready", "n": null})"},
             {Value(port), QStringLiteral("port#%1").arg(port.id())},
         }) {
        EXPECT_EQ(c.value.debugText(), c.text);
    }
}

TEST(Value, APortSendsToItsEndpoint) {
    auto endpoint = std::make_shared<NullEndpoint>();
    const Value message = Value::map({{"reply", PortHandle(endpoint)}});
    message.find("reply")->asPort().send("hello");
    EXPECT_EQ(endpoint->last, Value("hello"));
}

}  // namespace
}  // namespace vexo::value
