#include "vexo_calling/runtime_protocol/runtime_message_fields.h"

namespace vexo {
namespace {

using value::Value;

const Value *present(const Value &map, const QString &key) {
    const Value *field = map.find(key);
    return field && !field->isNull() ? field : nullptr;
}

[[noreturn]] void throwNullable(const QString &key, const char *kind) {
    throw TypeError(QStringLiteral("Runtime field %1 must be %2 or null.").arg(key, QLatin1StringView(kind)));
}

}  // namespace

std::optional<bool> optionalRuntimeBool(const Value &map, const QString &key) {
    const Value *field = present(map, key);
    if (!field) return std::nullopt;
    if (!field->isBool()) throwNullable(key, "a boolean");
    return field->asBool();
}

const Value *optionalRuntimeMap(const Value &map, const QString &key) {
    const Value *field = present(map, key);
    if (field && !field->isMap()) throwNullable(key, "a map");
    return field;
}

DateTime requireRuntimeTime(const Value &map, const QString &key, bool isUtc) {
    return DateTime::fromMicrosecondsSinceEpoch(requireRuntimeInt(map, key), isUtc);
}

std::optional<DateTime> lenientRuntimeTime(const Value &map, const QString &key, bool isUtc) {
    const Value *field = map.find(key);
    if (!field || !field->isInt()) return std::nullopt;
    return DateTime::fromMicrosecondsSinceEpoch(field->asInt(), isUtc);
}

SignalingHeaders readRuntimeSignalingHeaders(const Value *field) {
    if (!field || field->isNull()) return {};
    if (!field->isMap()) throw FormatError(QStringLiteral("Runtime field headers must be a map."));
    std::vector<SignalingHeaders::Entry> entries;
    // Keys of a value map are always texts, so "header name must be a string" cannot arise here.
    for (const auto &[name, values] : field->asMap()) {
        if (!values.isList())
            throw FormatError(QStringLiteral("Runtime field header values must be a list."));
        QStringList texts;
        for (const Value &element : values.asList()) {
            if (!element.isString())
                throw FormatError(QStringLiteral("Runtime field header values must be a string."));
            texts.append(element.asString());
        }
        entries.emplace_back(name, std::move(texts));
    }
    return SignalingHeaders(entries);
}

Value encodeRuntimeSignalingHeaders(const SignalingHeaders &headers) {
    std::vector<std::pair<QString, Value>> entries;
    entries.reserve(headers.values().size());
    for (const auto &[name, values] : headers.values()) {
        std::vector<Value> texts;
        texts.reserve(values.size());
        for (const QString &text : values) texts.emplace_back(text);
        entries.emplace_back(name, Value::list(std::move(texts)));
    }
    return Value::map(std::move(entries));
}

RuntimeMessageFormatError::RuntimeMessageFormatError(QString messageType, std::optional<qint64> requestId,
                                                     QString message, QString cause)
    : FormatError(std::move(message)),
      messageType_(std::move(messageType)),
      requestId_(requestId),
      cause_(std::move(cause)) {}

QString RuntimeMessageFormatError::toString() const {
    return FormatError::toString() + QStringLiteral(" (runtime message %1)").arg(messageType_);
}

}  // namespace vexo
