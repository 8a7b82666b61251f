#pragma once

// The value readers of the configuration document and the settings file. The lenient readers give
// none for a value of another kind; the required and bounded ones throw FormatError naming the key.
//
//     auto expires = readConfigurationInteger(client, "expires").value_or(600);
//     auto attempts = readBoundedConfigurationInteger(client, "sipRecoveryMaxAttempts", 5, 1, 100);

#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace vexo {

// The value under key, or null when the object lacks it (or is no object).
const nlohmann::ordered_json &configurationValue(const nlohmann::ordered_json &object, const char *key);

// A text trimmed; none for anything else.
std::optional<QString> readConfigurationText(const nlohmann::ordered_json &value);
// "Missing configuration field: <key>." for no text or a blank one.
QString readRequiredConfigurationText(const nlohmann::ordered_json &object, const char *key);
// A strict URI; "Invalid URI in configuration field: <key>." when it does not parse.
QUrl readRequiredConfigurationUri(const nlohmann::ordered_json &object, const char *key);
// None for no text or a blank one.
std::optional<QUrl> readOptionalConfigurationUri(const nlohmann::ordered_json &object, const char *key);

// An integer, a number truncated toward zero, or a text with an optional sign and decimal or
// 0x/0X hexadecimal digits; none for anything else.
std::optional<qint64> readConfigurationInteger(const nlohmann::ordered_json &value);
std::optional<qint64> parseConfigurationIntegerText(const QString &text);
// A boolean, or the text "true"/"false" after trimming.
std::optional<bool> readConfigurationBoolean(const nlohmann::ordered_json &value);

// Absent or null gives the default; otherwise an integer (a finite number without a fraction, or
// an integer text) within the bounds, else "client.<key> must be an integer from <lower> to <upper>.".
qint64 readBoundedConfigurationInteger(const nlohmann::ordered_json &object, const char *key, qint64 fallback,
                                       qint64 lower, qint64 upper);
// The same for a finite number (or a number text); the bounds are written with a fraction.
double readBoundedConfigurationNumber(const nlohmann::ordered_json &object, const char *key, double fallback,
                                      double lower, double upper);

}  // namespace vexo
