#include "vexo_operator_hotkeys/domain/operator_hotkey_json.h"

#include <cstring>
#include <limits>

#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration_format_exception.h"

namespace vexo::detail {

namespace {

const HotkeyJson &nullJson() {
    static const HotkeyJson value;
    return value;
}

}  // namespace

void failHotkeyFormat(QString message) {
    throw OperatorHotkeyConfigurationFormatException(std::move(message));
}

const HotkeyJson &member(const HotkeyJson &object, const char *key) {
    if (!object.is_object()) return nullJson();
    const auto found = object.find(key);
    return found == object.end() ? nullJson() : *found;
}

bool hasMember(const HotkeyJson &object, const char *key) {
    return object.is_object() && object.find(key) != object.end();
}

void requireKnownKeys(const HotkeyJson &object, const QString &path,
                      std::initializer_list<const char *> keys) {
    for (const auto &[key, value] : object.items()) {
        bool known = false;
        for (const char *listed : keys) known = known || key == listed;
        if (!known) {
            failHotkeyFormat(
                QStringLiteral("Unknown field at %1: %2.").arg(path, QString::fromStdString(key)));
        }
    }
}

const HotkeyJson &requireObject(const HotkeyJson &value, const QString &path) {
    if (!value.is_object()) failHotkeyFormat(path + QStringLiteral(" must be an object."));
    return value;
}

const HotkeyJson &requireArray(const HotkeyJson &value, const QString &path) {
    if (!value.is_array()) failHotkeyFormat(path + QStringLiteral(" must be an array."));
    return value;
}

QString requireString(const HotkeyJson &value, const QString &path) {
    if (!value.is_string()) failHotkeyFormat(path + QStringLiteral(" must be a string."));
    return QString::fromStdString(value.get_ref<const std::string &>());
}

bool requireBool(const HotkeyJson &value, const QString &path) {
    if (!value.is_boolean()) failHotkeyFormat(path + QStringLiteral(" must be a bool."));
    return value.get<bool>();
}

bool isHotkeyInt(const HotkeyJson &value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    }
    return value.is_number_integer();
}

qint64 requireInt(const HotkeyJson &value, const QString &path) {
    if (!isHotkeyInt(value)) failHotkeyFormat(path + QStringLiteral(" must be an int."));
    return value.is_number_unsigned() ? static_cast<qint64>(value.get<std::uint64_t>()) : value.get<qint64>();
}

QString elementPath(const QString &arrayPath, std::size_t index) {
    return arrayPath + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

}  // namespace vexo::detail
