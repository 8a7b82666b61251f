#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo {

namespace {

QString lowered(const std::optional<QString> &text) {
    return text ? text->trimmed().toLower() : QString();
}

}  // namespace

VexoRequestedOperatorStatus VexoOperatorStatusMessage::requestedStatus() const {
    const QString code = lowered(body);
    const QString text = lowered(state);
    if (code == u"status_blocked" || text == u"blocked") return VexoRequestedOperatorStatus::blocked;
    if (code == u"status_on_break" || text == u"on break") return VexoRequestedOperatorStatus::onBreak;
    if (text == u"available") return VexoRequestedOperatorStatus::available;
    if (text == u"not disturb") return VexoRequestedOperatorStatus::notDisturb;
    if (text == u"offline") return VexoRequestedOperatorStatus::offline;
    return VexoRequestedOperatorStatus::unknown;
}

const VexoCallingMessageEnvelope &envelopeOf(const VexoCallingMessage &message) {
    return std::visit([](const auto &m) -> const VexoCallingMessageEnvelope & { return m.envelope; },
                      message);
}

}  // namespace vexo
