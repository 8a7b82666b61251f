#pragma once

// The strict readers of the hotkey file's values, shared by the file and its focused-console
// section. Each takes the member as found (null when the key is missing) and its path, and throws
// OperatorHotkeyConfigurationFormatException with the path and the kind it wanted: a missing key
// and JSON null are never of any kind, and a number with a fraction or an exponent is not an int.
// For this package's sources only.
//
//     requireKnownKeys(profile, path, {"enabled", "debug_only", "capture"});
//     const bool enabled = requireBool(member(profile, "enabled"), path + u".enabled"_s);

#include <QString>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace vexo::detail {

using HotkeyJson = nlohmann::ordered_json;

[[noreturn]] void failHotkeyFormat(QString message);

// The value under key, or null when the object has none.
const HotkeyJson &member(const HotkeyJson &object, const char *key);
bool hasMember(const HotkeyJson &object, const char *key);

// "Unknown field at <path>: <key>." for the first key, in file order, that is not listed.
void requireKnownKeys(const HotkeyJson &object, const QString &path,
                      std::initializer_list<const char *> keys);

const HotkeyJson &requireObject(const HotkeyJson &value, const QString &path);
const HotkeyJson &requireArray(const HotkeyJson &value, const QString &path);
QString requireString(const HotkeyJson &value, const QString &path);
bool requireBool(const HotkeyJson &value, const QString &path);
qint64 requireInt(const HotkeyJson &value, const QString &path);

// A JSON integer that fits 64 signed bits.
bool isHotkeyInt(const HotkeyJson &value);
QString elementPath(const QString &arrayPath, std::size_t index);

}  // namespace vexo::detail
