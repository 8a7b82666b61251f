#include "vexo_calling_integration/messages/vexo_calling_message_action.h"

#include <array>

namespace vexo {

namespace {

struct ActionEntry {
    VexoCallingMessageAction action;
    const char16_t *written;
    const char16_t *word;  // null: never recognised
};

constexpr std::array<ActionEntry, 7> actions{{
    {VexoCallingMessageAction::offeringAgent, u"OfferingAgent", u"offeringagent"},
    {VexoCallingMessageAction::attendedTransferCallData, u"AttendedTransferCallData",
     u"attendedtransfercalldata"},
    {VexoCallingMessageAction::updateStatus, u"UpdateStatus", u"updatestatus"},
    {VexoCallingMessageAction::answeredChangeStatus, u"AnsweredChangeStatus", u"answeredchangestatus"},
    {VexoCallingMessageAction::sos, u"SosMessage", u"sosmessage"},
    {VexoCallingMessageAction::talk, u"talk", u"talk"},
    {VexoCallingMessageAction::unknown, u"unknown", nullptr},
}};

const ActionEntry &entryOf(VexoCallingMessageAction action) {
    for (const auto &entry : actions) {
        if (entry.action == action) return entry;
    }
    return actions.back();
}

}  // namespace

QString actionText(VexoCallingMessageAction action) {
    return QString::fromUtf16(entryOf(action).written);
}

std::optional<QString> recognisedWord(VexoCallingMessageAction action) {
    const auto &entry = entryOf(action);
    if (!entry.word) return std::nullopt;
    return QString::fromUtf16(entry.word);
}

VexoCallingMessageAction parseCallingMessageAction(const std::optional<QString> &text) {
    if (!text) return VexoCallingMessageAction::unknown;
    const QString word = text->trimmed().toLower();
    for (const auto &entry : actions) {
        if (entry.word && word == QStringView(entry.word)) return entry.action;
    }
    return VexoCallingMessageAction::unknown;
}

}  // namespace vexo
