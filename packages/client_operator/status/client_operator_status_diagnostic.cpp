#include "client_operator/status/client_operator_status_diagnostic.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

#include "vexo_client_services/operator/caught_error_type.h"

namespace vexo {

namespace {

bool isKnownKey(const QString &key) {
    return std::any_of(clientOperatorStatusDiagnosticKeys.begin(), clientOperatorStatusDiagnosticKeys.end(),
                       [&key](std::string_view known) {
                           return key ==
                                  QLatin1StringView(known.data(), static_cast<qsizetype>(known.size()));
                       });
}

QString valueText(const value::Value &value) {
    switch (value.kind()) {
        case value::Value::Kind::null:
            return QStringLiteral("null");
        case value::Value::Kind::boolean:
            return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
        case value::Value::Kind::integer:
            return QString::number(value.asInt());
        case value::Value::Kind::floating:
            return QString::number(value.asDouble());
        case value::Value::Kind::string:
            return value.asString();
        case value::Value::Kind::bytes:
        case value::Value::Kind::list:
        case value::Value::Kind::map:
        case value::Value::Kind::port:
            return value.debugText();
    }
    return value.debugText();
}

}  // namespace

ClientOperatorStatusDiagnostic::ClientOperatorStatusDiagnostic(
    const DateTime &time, ClientOperatorStatusDiagnosticEvent event,
    ClientOperatorStatusDiagnosticSeverity severity, const QList<ClientOperatorStatusDiagnosticField> &fields)
    : time_(time.toUtc()), event_(event), severity_(severity) {
    for (const auto &[key, value] : fields) {
        if (!isKnownKey(key)) continue;
        if (key == u"causeType" && !(value.isString() && isClientOperatorStatusCauseType(value.asString())))
            continue;
        fields_.insert(key, value);
    }
}

bool isClientOperatorStatusCauseType(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    // The pattern's $ also matches before a final newline; an identifier never holds one.
    return !text.contains(u'\n') && pattern.match(text).hasMatch();
}

std::optional<QString> clientOperatorStatusCauseType(const VexoClientFailure &failure) {
    if (const value::Value *detail = failure.details().find(QStringLiteral("causeType"));
        detail && detail->isString() && isClientOperatorStatusCauseType(detail->asString())) {
        return detail->asString();
    }
    if (!failure.cause()) return std::nullopt;
    const QString type = caughtErrorType(failure.cause());
    if (isClientOperatorStatusCauseType(type)) return type;
    return std::nullopt;
}

QString formatOperatorStatusDiagnostic(const ClientOperatorStatusDiagnostic &diagnostic) {
    QString line = QStringLiteral("[operator][status] ") + diagnostic.time().toIso8601String() + u' ' +
                   clientEnumName(diagnostic.severity()).toUpper() + QStringLiteral(" event=") +
                   clientEnumName(diagnostic.event());
    for (auto it = diagnostic.fields().cbegin(); it != diagnostic.fields().cend(); ++it) {
        line += u' ' + it.key() + u'=' + valueText(it.value());
    }
    return line;
}

void debugPrintApplicationOperatorStatusDiagnostic(const ClientOperatorStatusDiagnostic &diagnostic) {
    try {
        const QByteArray line = formatOperatorStatusDiagnostic(diagnostic).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    } catch (...) {
        // A diagnostic that cannot be written is dropped: it never fails the status change it
        // describes.
    }
}

}  // namespace vexo
