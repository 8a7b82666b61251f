#include "client_application/navigation/client_application_route.h"

#include <QUrl>

namespace vexo {

namespace {

// encodeURIComponent's set: besides the letters, digits and "-_.~" that QByteArray keeps anyway,
// these marks stay as they are.
const QByteArray componentMarks = QByteArrayLiteral("!*'()");

QString encodeComponent(const QString &part) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part, componentMarks));
}

}  // namespace

ClientApplicationRoute::ClientApplicationRoute(QString workspace, QString section, QStringList segments)
    : workspace_(std::move(workspace)), section_(std::move(section)), segments_(std::move(segments)) {}

ClientApplicationRoute ClientApplicationRoute::signIn() {
    return ClientApplicationRoute();
}

QString ClientApplicationRoute::toUri() const {
    if (isSignIn()) return QStringLiteral("/login");
    QString uri = QStringLiteral("/app/") + encodeComponent(*workspace_) + QLatin1Char('/') +
                  encodeComponent(section_.value_or(QString()));
    for (const auto &segment : segments_) uri += QLatin1Char('/') + encodeComponent(segment);
    return uri;
}

QString ClientApplicationRoute::toString() const {
    return QStringLiteral("ClientApplicationRoute(%1)").arg(toUri());
}

std::size_t qHash(const ClientApplicationRoute &route, std::size_t seed) {
    seed = qHashMulti(seed, route.workspace().has_value(), route.workspace().value_or(QString()),
                      route.section().has_value(), route.section().value_or(QString()));
    return qHashRange(route.segments().begin(), route.segments().end(), seed);
}

ClientApplicationRoute operatorDefaultRoute() {
    return {QStringLiteral("operator"), QStringLiteral("favorites")};
}

ClientApplicationRoute supervisorDefaultRoute() {
    return {QStringLiteral("supervisor"), QStringLiteral("outbound-campaigns")};
}

ClientApplicationRoute reportsDefaultRoute() {
    return {QStringLiteral("reports"), QStringLiteral("summary")};
}

}  // namespace vexo
