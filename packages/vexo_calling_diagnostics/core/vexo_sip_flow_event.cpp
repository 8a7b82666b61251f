#include "vexo_calling_diagnostics/core/vexo_sip_flow_event.h"

#include "platform/text/text.h"

namespace vexo {

std::optional<VexoSipFlowEvent> sipFlowEventFromDiagnostic(const CallingDiagnostic &diagnostic) {
    if (diagnostic.category != CallingDiagnosticCategory::sip) return std::nullopt;
    const QString message = text::trimRight(diagnostic.message);
    VexoSipDirection direction;
    if (message.startsWith(QStringLiteral("OUTGOING "))) {
        direction = VexoSipDirection::outgoing;
    } else if (message.startsWith(QStringLiteral("INCOMING "))) {
        direction = VexoSipDirection::incoming;
    } else {
        return std::nullopt;
    }
    const QString rest = message.mid(9);

    QString startLine;
    QString rawText;
    if (const auto feed = rest.indexOf(QLatin1Char('\n')); feed >= 0) {
        startLine = text::trim(rest.left(feed));
        rawText = text::trim(rest.mid(feed + 1));
    } else {
        startLine = text::trim(rest);
        rawText = startLine;
    }
    if (rawText.isEmpty()) rawText = startLine;

    auto sdp = summarizeSdp(startLine, rawText);
    return VexoSipFlowEvent{diagnostic.occurredAt, direction, std::move(startLine), std::move(rawText),
                            std::move(sdp)};
}

}  // namespace vexo
