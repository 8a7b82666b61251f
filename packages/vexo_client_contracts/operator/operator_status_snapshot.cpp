#include "vexo_client_contracts/operator/operator_status_snapshot.h"

namespace vexo {

QString OperatorStatusSnapshot::toString() const {
    return QStringLiteral("OperatorStatusSnapshot(status: %1, since: %2, comment: %3)")
        .arg(
            clientEnumText(fields_.status),
            fields_.since ? QString::number(fields_.since->microsecondsSinceEpoch()) : QStringLiteral("null"),
            fields_.comment ? *fields_.comment : QStringLiteral("null"));
}

bool operator==(const OperatorStatusSnapshot &left, const OperatorStatusSnapshot &right) {
    // The same instant, read in UTC or local time alike.
    const auto instant = [](const std::optional<DateTime> &time) {
        return time ? std::optional<qint64>(time->microsecondsSinceEpoch()) : std::nullopt;
    };
    return left.fields_.status == right.fields_.status &&
           instant(left.fields_.since) == instant(right.fields_.since) &&
           left.fields_.comment == right.fields_.comment;
}

}  // namespace vexo
