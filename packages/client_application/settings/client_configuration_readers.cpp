#include "client_application/settings/client_configuration_readers.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/errors/errors.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

QString keyText(const char *key) {
    return QString::fromUtf8(key);
}

// The decimal form of a bound written with a fraction: 1.0, 0.2, 600000.0.
QString boundWithFraction(double bound) {
    QString text = QString::number(bound, 'g', 17);
    if (!text.contains(u'.') && !text.contains(u'e')) text += u".0"_s;
    return text;
}

std::optional<qint64> truncatedToInteger(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double truncated = std::trunc(number);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(truncated);
}

std::optional<qint64> integerOf(const Json &value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<quint64>();
        if (unsignedValue > static_cast<quint64>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(unsignedValue);
    }
    return std::nullopt;
}

}  // namespace

const Json &configurationValue(const Json &object, const char *key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

std::optional<QString> readConfigurationText(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>()).trimmed();
}

QString readRequiredConfigurationText(const Json &object, const char *key) {
    const auto text = readConfigurationText(configurationValue(object, key));
    if (!text || text->isEmpty())
        throw FormatError(u"Missing configuration field: "_s + keyText(key) + u"."_s);
    return *text;
}

QUrl readRequiredConfigurationUri(const Json &object, const char *key) {
    const QUrl url(readRequiredConfigurationText(object, key), QUrl::StrictMode);
    if (!url.isValid()) throw FormatError(u"Invalid URI in configuration field: "_s + keyText(key) + u"."_s);
    return url;
}

std::optional<QUrl> readOptionalConfigurationUri(const Json &object, const char *key) {
    const auto text = readConfigurationText(configurationValue(object, key));
    if (!text || text->isEmpty()) return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid()) throw FormatError(u"Invalid URI in configuration field: "_s + keyText(key) + u"."_s);
    return url;
}

std::optional<qint64> parseConfigurationIntegerText(const QString &text) {
    QStringView digits = QStringView(text).trimmed();
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(u"0x") || digits.startsWith(u"0X")) {
        base = 16;
        digits = digits.mid(2);
    }
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits) {
        const bool allowed = base == 10 ? c.isDigit() && c.unicode() < 128
                                        : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!allowed) return std::nullopt;
    }
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    constexpr auto limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > limit + 1) return std::nullopt;
        return magnitude == limit + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    }
    if (magnitude > limit) return std::nullopt;
    return static_cast<qint64>(magnitude);
}

std::optional<qint64> readConfigurationInteger(const Json &value) {
    if (value.is_number_float()) return truncatedToInteger(value.get<double>());
    if (value.is_number()) return integerOf(value);
    if (value.is_string())
        return parseConfigurationIntegerText(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

std::optional<bool> readConfigurationBoolean(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    const auto text = readConfigurationText(value);
    if (text == u"true"_s) return true;
    if (text == u"false"_s) return false;
    return std::nullopt;
}

qint64 readBoundedConfigurationInteger(const Json &object, const char *key, qint64 fallback, qint64 lower,
                                       qint64 upper) {
    const Json &value = configurationValue(object, key);
    if (value.is_null()) return fallback;
    std::optional<qint64> integer;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number) integer = truncatedToInteger(number);
    } else if (value.is_number()) {
        integer = integerOf(value);
    } else if (value.is_string()) {
        integer = parseConfigurationIntegerText(QString::fromStdString(value.get<std::string>()));
    }
    if (!integer || *integer < lower || *integer > upper) {
        throw FormatError(u"client."_s + keyText(key) + u" must be an integer from "_s +
                          QString::number(lower) + u" to "_s + QString::number(upper) + u"."_s);
    }
    return *integer;
}

double readBoundedConfigurationNumber(const Json &object, const char *key, double fallback, double lower,
                                      double upper) {
    const Json &value = configurationValue(object, key);
    if (value.is_null()) return fallback;
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) number = parsed;
    }
    if (!number || !std::isfinite(*number) || *number < lower || *number > upper) {
        throw FormatError(u"client."_s + keyText(key) + u" must be a number from "_s +
                          boundWithFraction(lower) + u" to "_s + boundWithFraction(upper) + u"."_s);
    }
    return *number;
}

}  // namespace vexo
