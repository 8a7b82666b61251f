#pragma once

// Value: the plain, immutable value tree that crosses threads, ports and channels: null, bool,
// 64-bit integer, double, string, bytes, list, map (string keys, insertion order) and port.
// Accessors are strict: asking for another kind than the one held throws vexo::TypeError naming
// the kind found, never converts. Copies are cheap (lists and maps are shared, never mutated), so
// a Value may be copied to and read on any thread. Equality is deep; maps compare entries in order.
//
//     auto message = Value::map({{"type", "ready"}, {"protocolVersion", 3}, {"tags", Value::list({"a",
//     1})}}); if (const Value *version = message.find("protocolVersion"); version && version->isInt())
//     use(version->asInt()); qDebug().noquote() << message.debugText();   // {"type": "ready",
//     "protocolVersion": 3, "tags": ["a", 1]}

#include <QByteArray>
#include <QHash>
#include <QString>
#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/value/port_handle.h"

namespace vexo::value {

class ValueMap;

class Value {
public:
    enum class Kind { null, boolean, integer, floating, string, bytes, list, map, port };

    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    Value(bool value) : data_(value) {}
    Value(int value) : data_(qint64{value}) {}
    Value(qint64 value) : data_(value) {}
    Value(double value) : data_(value) {}
    Value(QString value) : data_(std::move(value)) {}
    Value(const char *utf8) : data_(QString::fromUtf8(utf8)) {}
    Value(QByteArray bytes) : data_(std::move(bytes)) {}
    Value(PortHandle port) : data_(std::move(port)) {}
    explicit Value(ValueMap map);
    // Other integer types (long, unsigned, std::size_t ...); ArgumentError above the 64-bit range.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, qint64> &&
             !std::same_as<T, char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
             !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>) Value(T value)
        : data_(checkedInt(value)) {}
    // Null when absent: handy for the nullable keys of a map form.
    template <class T>
    Value(const std::optional<T> &value) : Value(value ? Value(*value) : Value()) {}
    // Any other pointer would silently become a bool.
    Value(const void *) = delete;

    static Value list(std::vector<Value> elements);
    // A key given twice keeps its first position and takes the last value.
    static Value map(std::vector<std::pair<QString, Value>> entries);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isInt() const { return kind() == Kind::integer; }
    bool isDouble() const { return kind() == Kind::floating; }
    bool isString() const { return kind() == Kind::string; }
    bool isBytes() const { return kind() == Kind::bytes; }
    bool isList() const { return kind() == Kind::list; }
    bool isMap() const { return kind() == Kind::map; }
    bool isPort() const { return kind() == Kind::port; }

    // Wrong kind -> TypeError "Expected <kind> but found <kind>."
    bool asBool() const;
    qint64 asInt() const;
    double asDouble() const;
    const QString &asString() const;
    const QByteArray &asBytes() const;
    const std::vector<Value> &asList() const;
    const ValueMap &asMap() const;
    const PortHandle &asPort() const;

    // Map lookup; nullptr when the key is absent or this is not a map.
    const Value *find(const QString &key) const;

    // Same kind and same content. Doubles compare with ==, except that NaN equals NaN.
    friend bool operator==(const Value &a, const Value &b);

    // JSON-like and one line: strings quoted and escaped, doubles always with a point or an exponent
    // (1.0, NaN, Infinity), bytes as bytes[0a1b] (long ones cut), ports as port#<id>.
    QString debugText() const;

private:
    template <class T>
    static qint64 checkedInt(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (value > static_cast<T>(std::numeric_limits<qint64>::max())) throwIntegerTooLarge();
        }
        return static_cast<qint64>(value);
    }
    [[noreturn]] static void throwIntegerTooLarge();

    using List = std::shared_ptr<const std::vector<Value>>;
    using Map = std::shared_ptr<const ValueMap>;
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, List, Map, PortHandle> data_;
};

// "null", "bool", "int", "double", "string", "bytes", "list", "map", "port".
QString kindName(Value::Kind kind);

// String keys in insertion order; lookup is by hash once the map is larger than a few entries.
class ValueMap {
public:
    using Entry = std::pair<QString, Value>;

    ValueMap() = default;
    // A key given twice keeps its first position and takes the last value.
    explicit ValueMap(std::vector<Entry> entries);

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }
    const std::vector<Entry> &entries() const { return entries_; }

    const Value *find(const QString &key) const;
    bool contains(const QString &key) const { return find(key) != nullptr; }

    friend bool operator==(const ValueMap &a, const ValueMap &b) { return a.entries_ == b.entries_; }

private:
    qsizetype indexOf(const QString &key) const;

    std::vector<Entry> entries_;
    QHash<QString, qsizetype> index_;  // only for larger maps
};

// For GoogleTest failure messages: prints debugText().
void PrintTo(const Value &value, std::ostream *out);

}  // namespace vexo::value
