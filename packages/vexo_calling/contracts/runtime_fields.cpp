#include "vexo_calling/contracts/runtime_fields.h"

#include "platform/errors/errors.h"

namespace vexo {
namespace {

using value::Value;

[[noreturn]] void fail(const QString &key, const char *what) {
    throw FormatError(QStringLiteral("Runtime field %1 must be %2.").arg(key, QLatin1StringView(what)));
}

const Value *present(const Value &map, const QString &key) {
    const Value *field = map.find(key);
    return field && !field->isNull() ? field : nullptr;
}

}  // namespace

const QString &requireRuntimeString(const Value &map, const QString &key) {
    const Value *field = map.find(key);
    if (!field || !field->isString()) fail(key, "a string");
    return field->asString();
}

qint64 requireRuntimeInt(const Value &map, const QString &key) {
    const Value *field = map.find(key);
    if (!field || !field->isInt()) fail(key, "an integer");
    return field->asInt();
}

const Value &requireRuntimeMap(const Value &map, const QString &key) {
    const Value *field = map.find(key);
    if (!field || !field->isMap()) fail(key, "a map");
    return *field;
}

std::optional<QString> optionalRuntimeString(const Value &map, const QString &key) {
    const Value *field = present(map, key);
    if (!field) return std::nullopt;
    if (!field->isString())
        throw TypeError(QStringLiteral("Runtime field %1 must be a string or null.").arg(key));
    return field->asString();
}

std::optional<qint64> optionalRuntimeInt(const Value &map, const QString &key) {
    const Value *field = present(map, key);
    if (!field) return std::nullopt;
    if (!field->isInt()) fail(key, "an integer");
    return field->asInt();
}

std::optional<double> optionalRuntimeNumber(const Value &map, const QString &key) {
    const Value *field = present(map, key);
    if (!field) return std::nullopt;
    if (field->isInt()) return static_cast<double>(field->asInt());
    if (!field->isDouble()) fail(key, "a number");
    return field->asDouble();
}

bool runtimeFlag(const Value &map, const QString &key) {
    const Value *field = map.find(key);
    return field && field->isBool() && field->asBool();
}

TextMap readRuntimeTextMap(const Value *field) {
    if (!field || field->isNull()) return {};
    if (!field->isMap()) fail(QStringLiteral("headers"), "a map");
    TextMap result;
    // Keys of a value map are always texts, so "header name must be a string" cannot arise here.
    for (const auto &[name, entry] : field->asMap()) {
        if (!entry.isString()) fail(QStringLiteral("header value"), "a string");
        result.insert(name, entry.asString());
    }
    return result;
}

Value encodeTextMap(const TextMap &map) {
    std::vector<std::pair<QString, Value>> entries;
    entries.reserve(map.size());
    for (const auto &[key, text] : map) entries.emplace_back(key, Value(text));
    return Value::map(std::move(entries));
}

}  // namespace vexo
