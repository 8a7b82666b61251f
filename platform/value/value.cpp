#include "platform/value/value.h"

#include <QLocale>
#include <atomic>
#include <cmath>
#include <ostream>

#include "platform/errors/assert.h"
#include "platform/errors/errors.h"

namespace vexo::value {

namespace {

// Below this size a linear scan beats hashing the key.
constexpr qsizetype kIndexedMapSize = 8;
constexpr qsizetype kDebugBytesShown = 32;

QString article(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::integer:
            return QStringLiteral("an int");
        case Value::Kind::null:
            return QStringLiteral("null");
        default:
            return QStringLiteral("a ") + kindName(kind);
    }
}

[[noreturn]] void throwWrongKind(Value::Kind expected, Value::Kind found) {
    throw TypeError(QStringLiteral("Expected %1 but found %2.").arg(article(expected), article(found)));
}

void appendQuoted(QString &out, const QString &text) {
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                if (c.unicode() < 0x20) {
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    out += c;
                }
        }
    }
    out += u'"';
}

QString doubleText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

void appendDebugText(QString &out, const Value &value) {
    switch (value.kind()) {
        case Value::Kind::null:
            out += QStringLiteral("null");
            return;
        case Value::Kind::boolean:
            out += value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
            return;
        case Value::Kind::integer:
            out += QString::number(value.asInt());
            return;
        case Value::Kind::floating:
            out += doubleText(value.asDouble());
            return;
        case Value::Kind::string:
            appendQuoted(out, value.asString());
            return;
        case Value::Kind::bytes: {
            const QByteArray &bytes = value.asBytes();
            out += QStringLiteral("bytes[");
            out += QString::fromLatin1(bytes.left(kDebugBytesShown).toHex());
            if (bytes.size() > kDebugBytesShown) out += QStringLiteral("... %1 bytes").arg(bytes.size());
            out += u']';
            return;
        }
        case Value::Kind::list: {
            out += u'[';
            bool first = true;
            for (const Value &element : value.asList()) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                appendDebugText(out, element);
            }
            out += u']';
            return;
        }
        case Value::Kind::map: {
            out += u'{';
            bool first = true;
            for (const auto &[key, element] : value.asMap()) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                appendQuoted(out, key);
                out += QStringLiteral(": ");
                appendDebugText(out, element);
            }
            out += u'}';
            return;
        }
        case Value::Kind::port:
            out += QStringLiteral("port#%1").arg(value.asPort().id());
            return;
    }
}

}  // namespace

// --- ports -----------------------------------------------------------------------------------

PortEndpoint::PortEndpoint() {
    static std::atomic<quint64> next{1};
    id_ = next.fetch_add(1, std::memory_order_relaxed);
}

PortEndpoint::~PortEndpoint() = default;

PortHandle::PortHandle(std::shared_ptr<PortEndpoint> endpoint) : endpoint_(std::move(endpoint)) {
    VEXO_ASSERT(endpoint_ != nullptr, throw ArgumentError(QStringLiteral("A port needs an endpoint.")));
}

void PortHandle::send(Value message) const {
    endpoint_->deliver(std::move(message));
}

// --- values ----------------------------------------------------------------------------------

QString kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::null:
            return QStringLiteral("null");
        case Value::Kind::boolean:
            return QStringLiteral("bool");
        case Value::Kind::integer:
            return QStringLiteral("int");
        case Value::Kind::floating:
            return QStringLiteral("double");
        case Value::Kind::string:
            return QStringLiteral("string");
        case Value::Kind::bytes:
            return QStringLiteral("bytes");
        case Value::Kind::list:
            return QStringLiteral("list");
        case Value::Kind::map:
            return QStringLiteral("map");
        case Value::Kind::port:
            return QStringLiteral("port");
    }
    return QStringLiteral("unknown");
}

void Value::throwIntegerTooLarge() {
    throw ArgumentError(QStringLiteral("Integer value does not fit in 64 bits."));
}

Value Value::list(std::vector<Value> elements) {
    Value value;
    value.data_ = std::make_shared<const std::vector<Value>>(std::move(elements));
    return value;
}

Value::Value(ValueMap map) : data_(std::make_shared<const ValueMap>(std::move(map))) {}

Value Value::map(std::vector<std::pair<QString, Value>> entries) {
    return Value(ValueMap(std::move(entries)));
}

bool Value::asBool() const {
    if (!isBool()) throwWrongKind(Kind::boolean, kind());
    return std::get<bool>(data_);
}

qint64 Value::asInt() const {
    if (!isInt()) throwWrongKind(Kind::integer, kind());
    return std::get<qint64>(data_);
}

double Value::asDouble() const {
    if (!isDouble()) throwWrongKind(Kind::floating, kind());
    return std::get<double>(data_);
}

const QString &Value::asString() const {
    if (!isString()) throwWrongKind(Kind::string, kind());
    return std::get<QString>(data_);
}

const QByteArray &Value::asBytes() const {
    if (!isBytes()) throwWrongKind(Kind::bytes, kind());
    return std::get<QByteArray>(data_);
}

const std::vector<Value> &Value::asList() const {
    if (!isList()) throwWrongKind(Kind::list, kind());
    return *std::get<List>(data_);
}

const ValueMap &Value::asMap() const {
    if (!isMap()) throwWrongKind(Kind::map, kind());
    return *std::get<Map>(data_);
}

const PortHandle &Value::asPort() const {
    if (!isPort()) throwWrongKind(Kind::port, kind());
    return std::get<PortHandle>(data_);
}

const Value *Value::find(const QString &key) const {
    if (!isMap()) return nullptr;
    return std::get<Map>(data_)->find(key);
}

bool operator==(const Value &a, const Value &b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::null:
            return true;
        case Value::Kind::boolean:
            return a.asBool() == b.asBool();
        case Value::Kind::integer:
            return a.asInt() == b.asInt();
        case Value::Kind::floating: {
            const double x = a.asDouble();
            const double y = b.asDouble();
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case Value::Kind::string:
            return a.asString() == b.asString();
        case Value::Kind::bytes:
            return a.asBytes() == b.asBytes();
        case Value::Kind::list: {
            const auto &x = std::get<Value::List>(a.data_);
            const auto &y = std::get<Value::List>(b.data_);
            return x == y || *x == *y;
        }
        case Value::Kind::map: {
            const auto &x = std::get<Value::Map>(a.data_);
            const auto &y = std::get<Value::Map>(b.data_);
            return x == y || *x == *y;
        }
        case Value::Kind::port:
            return a.asPort() == b.asPort();
    }
    return false;
}

QString Value::debugText() const {
    QString out;
    appendDebugText(out, *this);
    return out;
}

void PrintTo(const Value &value, std::ostream *out) {
    *out << value.debugText().toStdString();
}

// --- maps ------------------------------------------------------------------------------------

ValueMap::ValueMap(std::vector<Entry> entries) {
    entries_.reserve(entries.size());
    const bool indexed = static_cast<qsizetype>(entries.size()) > kIndexedMapSize;
    if (indexed) index_.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry &entry : entries) {
        const qsizetype existing = indexed ? index_.value(entry.first, -1) : indexOf(entry.first);
        if (existing >= 0) {
            entries_[static_cast<std::size_t>(existing)].second = std::move(entry.second);
            continue;
        }
        if (indexed) index_.insert(entry.first, size());
        entries_.push_back(std::move(entry));
    }
}

qsizetype ValueMap::indexOf(const QString &key) const {
    if (!index_.isEmpty()) return index_.value(key, -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == key) return static_cast<qsizetype>(i);
    }
    return -1;
}

const Value *ValueMap::find(const QString &key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

}  // namespace vexo::value
