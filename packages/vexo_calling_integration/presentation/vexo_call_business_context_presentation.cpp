#include "vexo_calling_integration/presentation/vexo_call_business_context_presentation.h"

#include "platform/text/text.h"

namespace vexo {

namespace {

QString trimmed(const std::optional<QString> &text) {
    return text ? text::trim(*text) : QString();
}

// The trimmed name, else (when allowed) the trimmed id; none when both are blank.
std::optional<QString> nameOrId(const std::optional<QString> &name, const std::optional<QString> &id,
                                bool allowIds) {
    QString label = trimmed(name);
    if (label.isEmpty() && allowIds) label = trimmed(id);
    if (label.isEmpty()) return std::nullopt;
    return label;
}

}  // namespace

QStringList VexoCallBusinessContextPresentation::labels() const {
    QStringList all;
    if (contextLabel) all.append(*contextLabel);
    all.append(partyLabels);
    return all;
}

std::optional<QString> callBusinessLabel(CallDirection direction, const VexoCallDisplayInfo &displayInfo,
                                         bool allowIds) {
    const auto campaign = nameOrId(displayInfo.campaignName, displayInfo.campaignId, allowIds);
    const auto queue = nameOrId(displayInfo.queueName, displayInfo.queueId, allowIds);
    if (!campaign) return queue;
    VexoCampaignDirection campaignDirection = displayInfo.campaignDirection;
    if (campaignDirection == VexoCampaignDirection::unknown) {
        campaignDirection = direction == CallDirection::outgoing ? VexoCampaignDirection::outbound
                                                                 : VexoCampaignDirection::inbound;
    }
    const QString arrow =
        campaignDirection == VexoCampaignDirection::inbound ? QStringLiteral("↓") : QStringLiteral("↑");
    QString text = *campaign;
    if (queue) text += QStringLiteral(" * ") + *queue;
    return arrow + QStringLiteral(" ") + text;
}

VexoCallBusinessContextPresentation buildCallBusinessContextPresentation(
    CallDirection direction, const VexoCallDisplayInfo &displayInfo, const QString &numberFallback,
    const QString &nameFallback) {
    std::optional<QString> context = callBusinessLabel(direction, displayInfo, false);
    QString first = trimmed(displayInfo.displayName);
    if (first.isEmpty()) first = nameFallback;
    QStringList party{first};
    QString number = trimmed(displayInfo.phone);
    if (number.isEmpty()) number = text::trim(numberFallback);
    if (!number.isEmpty() && number != first) party.append(number);
    if (context && text::toLowerCase(text::trim(*context)) == text::toLowerCase(text::trim(first))) {
        context.reset();
    }
    return {.contextLabel = context, .partyLabels = party};
}

}  // namespace vexo
