#include "client_application/settings/client_manager_agent_id.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t agentIdAlphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int agentIdRandomLength = 10;

QString platformLetter(const ClientManagerAgentIdOptions &options) {
    if (options.isWeb) return u"B"_s;
    switch (options.targetPlatform.value_or(ClientTargetPlatform::windows)) {
        case ClientTargetPlatform::windows:
            return u"W"_s;
        case ClientTargetPlatform::macos:
            return u"M"_s;
        case ClientTargetPlatform::linux_:
        case ClientTargetPlatform::android:
        case ClientTargetPlatform::ios:
        case ClientTargetPlatform::fuchsia:
            return {};
    }
    return {};
}

const QRegularExpression &canonicalPattern() {
    static const QRegularExpression pattern(u"^(?:[WMB])?VEXO-([A-HJ-NP-Z2-9]{10})$"_s);
    return pattern;
}

const QRegularExpression &legacyPattern() {
    static const QRegularExpression pattern(u"^VEXO-[0-9a-f]{32}$"_s);
    return pattern;
}

}  // namespace

QString createClientManagerAgentId(const ClientManagerAgentIdOptions &options) {
    QString id = platformLetter(options) + u"VEXO-"_s;
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < agentIdRandomLength; ++i) {
        const auto byte = static_cast<quint8>(random->bounded(256));
        id.append(QChar(agentIdAlphabet[byte % 32]));
    }
    return id;
}

std::optional<QString> normalizeClientManagerAgentId(const QString &text) {
    const auto match = canonicalPattern().match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    return u"WVEXO-"_s + match.captured(1);
}

ClientSettings ensureClientManagerAgentId(const ClientSettings &settings,
                                          const std::function<QString()> &create) {
    const QString &current = settings.managerAgent().agentId;
    QString next = current;
    if (auto canonical = normalizeClientManagerAgentId(current)) {
        next = *canonical;
    } else if (current.trimmed().isEmpty() || legacyPattern().match(current).hasMatch()) {
        next = create();
    }
    if (next == current) return settings;
    return settings.copyWith({.managerAgent = settings.managerAgent().copyWith({.agentId = next})});
}

}  // namespace vexo
