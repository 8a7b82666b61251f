#include "client_application/navigation/client_application_route_information_parser.h"

#include <QUrl>

namespace vexo {

ClientApplicationRoute ClientApplicationRouteInformationParser::parse(const QString &uri) const {
    const QString encodedPath = QUrl(uri).path(QUrl::FullyEncoded);
    QStringList segments;
    for (const auto &raw : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const auto segment = QUrl::fromPercentEncoding(raw.toUtf8());
        if (!segment.isEmpty()) segments.append(segment);
    }
    if (segments.size() == 1 && segments.front() == QLatin1String("login"))
        return ClientApplicationRoute::signIn();
    if (segments.size() >= 3 && segments.front() == QLatin1String("app")) {
        return ClientApplicationRoute(segments.at(1), segments.at(2), segments.mid(3));
    }
    return initialRoute_;
}

}  // namespace vexo
