#include "client_application/update/client_update_prompt.h"

#include <QRegularExpression>
#include <QStringList>

namespace vexo {

QString clientUpdateReasonTitle(ClientUpdateDecisionReason reason) {
    switch (reason) {
        case ClientUpdateDecisionReason::none:
            return QStringLiteral("Версия поддерживается");
        case ClientUpdateDecisionReason::forceUpdate:
            return QStringLiteral("Требуется срочное обновление");
        case ClientUpdateDecisionReason::blockedVersion:
            return QStringLiteral("Эта версия заблокирована");
        case ClientUpdateDecisionReason::belowMinimum:
            return QStringLiteral("Версия больше не поддерживается");
        case ClientUpdateDecisionReason::newerVersion:
            return QStringLiteral("Доступно обновление");
        case ClientUpdateDecisionReason::rollbackVersion:
            return QStringLiteral("Доступен откат");
    }
    return {};
}

QString clientUpdateReasonExplanation(ClientUpdateDecisionReason reason) {
    switch (reason) {
        case ClientUpdateDecisionReason::none:
            return {};
        case ClientUpdateDecisionReason::forceUpdate:
            return QStringLiteral("Для продолжения работы установите актуальную версию приложения.");
        case ClientUpdateDecisionReason::blockedVersion:
            return QStringLiteral("Эта сборка отключена. Установите актуальную версию приложения.");
        case ClientUpdateDecisionReason::belowMinimum:
            return QStringLiteral("Текущая версия устарела. Для продолжения работы обновите приложение.");
        case ClientUpdateDecisionReason::newerVersion:
            return QStringLiteral("Можно установить более новую версию приложения.");
        case ClientUpdateDecisionReason::rollbackVersion:
            return QStringLiteral("Можно вернуться на разрешённую версию приложения.");
    }
    return {};
}

QString clientUpdateActionWord(const ClientUpdateDecision &decision) {
    return decision.rollback ? QStringLiteral("Откатить") : QStringLiteral("Обновить");
}

QString clientUpdateVersionLine(const ClientUpdateDecision &decision) {
    const QString current = QStringLiteral("Текущая версия: ") + decision.currentVersion;
    if (decision.targetVersion && !decision.targetVersion->trimmed().isEmpty())
        return current + QStringLiteral(" · Доступная версия: ") + *decision.targetVersion;
    if (decision.kind == ClientUpdateDecisionKind::block)
        return current + QStringLiteral("\nВерсия для перехода не назначена.");
    return current;
}

std::optional<QUrl> clientUpdateLink(const ClientUpdateDecision &decision) {
    if (decision.appInstallerUrl) return decision.appInstallerUrl;
    return decision.downloadUrl;
}

bool isAppInstallerLink(const QUrl &link) {
    return link.path().toLower().endsWith(QStringLiteral(".appinstaller"));
}

std::optional<QString> toUpdaterVersion(const std::optional<QString> &targetVersion) {
    if (!targetVersion) return std::nullopt;
    static const QRegularExpression shape(
        QStringLiteral("^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(?:[.+](0|[1-9][0-9]*))?$"));
    const QRegularExpressionMatch match = shape.match(targetVersion->trimmed());
    if (!match.hasMatch()) return std::nullopt;
    QStringList parts;
    for (int index = 1; index <= 4; ++index) {
        const QString text = match.captured(index);
        if (text.isEmpty()) {
            parts << QStringLiteral("0");
            continue;
        }
        // More than five digits is above 65535 whatever they are, and would not fit a number.
        if (text.size() > 5 || text.toInt() > 65535) return std::nullopt;
        parts << text;
    }
    if (parts.front() == QStringLiteral("0")) return std::nullopt;
    return parts.join(QLatin1Char('.'));
}

std::optional<ClientUpdateDecision> signInUpdateDecision(const ClientUpdateConfiguration &configuration,
                                                         const ClientApplicationVersion &applicationVersion) {
    std::optional<ClientUpdateDecision> chosen;
    for (const ClientUpdateWorkspace workspace :
         {ClientUpdateWorkspace::operator_, ClientUpdateWorkspace::supervisor,
          ClientUpdateWorkspace::reports}) {
        if (!configuration.policyFor(workspace)) continue;
        ClientUpdateDecision decision =
            ClientUpdatePolicyEvaluator::decide(configuration, applicationVersion, workspace);
        if (decision.kind == ClientUpdateDecisionKind::allow) continue;
        if (!chosen || decision.kind > chosen->kind) chosen = std::move(decision);
    }
    return chosen;
}

}  // namespace vexo
