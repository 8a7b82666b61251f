#include "vexo_calling_integration/messages/vexo_calling_message_codec.h"

#include <initializer_list>
#include <string>

namespace vexo {

namespace {

using Json = nlohmann::ordered_json;

// Writing ----------------------------------------------------------------------------------------

void put(Json &json, const char *key, const std::optional<QString> &value) {
    if (value) json[key] = value->toStdString();
}

void put(Json &json, const char *key, const std::optional<DateTime> &value) {
    if (value) json[key] = value->toIso8601String().toStdString();
}

void putEnvelope(Json &json, const VexoCallingMessageEnvelope &envelope) {
    json["action"] = actionText(envelope.action).toStdString();
    if (envelope.version) json["version"] = *envelope.version;
    put(json, "message_id", envelope.messageId);
    put(json, "interaction_id", envelope.interactionId);
    put(json, "related_call_id", envelope.relatedCallId);
    put(json, "signaling_call_id", envelope.signalingCallId);
}

void putFields(Json &json, const VexoAttendedTransferCallDataMessage &m) {
    json["from_id"] = m.fromId.toStdString();
    put(json, "toId", m.toId);
    put(json, "userName", m.userName);
    put(json, "phone", m.phone);
    put(json, "to_id", m.toSipId);
    put(json, "queue_id", m.queueId);
    put(json, "campaing_id", m.campaignId);
    put(json, "campaing_lid", m.campaignLid);
    put(json, "customer_id", m.customerId);
    put(json, "outbound_id", m.outboundId);
    put(json, "inbound_id", m.inboundId);
}

void putFields(Json &json, const VexoOperatorStatusMessage &m) {
    put(json, "body", m.body);
    put(json, "state", m.state);
    put(json, "cause", m.cause);
    put(json, "managerId", m.managerId);
    put(json, "operatorId", m.operatorId);
    put(json, "requestId", m.requestId);
}

void putFields(Json &json, const VexoOperatorStatusAcknowledgementMessage &m) {
    json["body"] = m.body ? Json(m.body->toStdString()) : Json(nullptr);
    put(json, "state", m.state);
    put(json, "managerId", m.managerId);
    put(json, "operatorId", m.operatorId);
    put(json, "requestId", m.requestId);
}

void putFields(Json &json, const VexoSosMessage &m) {
    put(json, "id", m.id);
    put(json, "callId", m.callId);
    put(json, "body", m.body);
    put(json, "managerId", m.managerId);
    put(json, "operatorId", m.operatorId);
    put(json, "senderId", m.senderId);
    put(json, "queueId", m.queueId);
    put(json, "campaignId", m.campaignId);
    put(json, "customerId", m.customerId);
    put(json, "phone", m.phone);
    put(json, "requestId", m.requestId);
    put(json, "sentAt", m.sentAt);
}

// The other messages have no keys of their own.
template <class M>
void putFields(Json &, const M &) {}

// Reading ----------------------------------------------------------------------------------------

// The text of the first candidate key that holds one: integers as digits, booleans as true or
// false, other numbers in their shortest form; blank and "null" in any case count as absent.
std::optional<QString> textOf(const Json &object, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) continue;
        const std::string text = found->is_string() ? found->get<std::string>() : found->dump();
        const QString value = QString::fromStdString(text).trimmed();
        if (value.isEmpty() || value.compare(u"null", Qt::CaseInsensitive) == 0) continue;
        return value;
    }
    return std::nullopt;
}

std::optional<int> versionOf(const Json &object) {
    const auto text = textOf(object, {"version"});
    if (!text) return std::nullopt;
    bool ok = false;
    const int version = text->toInt(&ok, 10);
    return ok ? std::optional<int>(version) : std::nullopt;
}

std::optional<DateTime> dateTimeOf(const Json &object, std::initializer_list<const char *> keys) {
    const auto text = textOf(object, keys);
    if (!text) return std::nullopt;
    try {
        return DateTime::parse(*text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

VexoCallingMessageEnvelope readEnvelope(const Json &object) {
    return {.action = parseCallingMessageAction(textOf(object, {"action", "Action"})),
            .version = versionOf(object),
            .messageId = textOf(object, {"message_id", "messageId"}),
            .interactionId = textOf(object, {"interaction_id", "interactionId"}),
            .relatedCallId = textOf(object, {"related_call_id", "relatedCallId"}),
            .signalingCallId = textOf(object, {"signaling_call_id", "signalingCallId"})};
}

VexoInvalidCallingMessage invalid(VexoCallingMessageEnvelope envelope, const QString &body, QString reason) {
    return {.envelope = std::move(envelope), .rawBody = body, .reason = std::move(reason)};
}

VexoCallingMessage readOfferingAgent(const Json &o, VexoCallingMessageEnvelope envelope,
                                     const QString &body) {
    const auto agentId = textOf(o, {"body"});
    if (!agentId) {
        return invalid(std::move(envelope), body,
                       QStringLiteral("OfferingAgent requires a non-empty body/agent ID."));
    }
    return VexoOfferingAgentMessage{.envelope = std::move(envelope),
                                    .agentId = *agentId,
                                    .queue = textOf(o, {"queue", "queue_id", "queueId"}),
                                    .phone = textOf(o, {"phone"})};
}

VexoCallingMessage readAttendedTransfer(const Json &o, VexoCallingMessageEnvelope envelope,
                                        const QString &body) {
    const auto fromId = textOf(o, {"from_id", "fromId"});
    if (!fromId)
        return invalid(std::move(envelope), body,
                       QStringLiteral("AttendedTransferCallData requires from_id."));
    return VexoAttendedTransferCallDataMessage{
        .envelope = std::move(envelope),
        .fromId = *fromId,
        .toId = textOf(o, {"toId"}),
        .userName = textOf(o, {"userName", "user_name"}),
        .phone = textOf(o, {"phone"}),
        .toSipId = textOf(o, {"to_id", "sipId", "id"}),
        .queueId = textOf(o, {"queue_id", "queueId"}),
        .campaignId = textOf(o, {"campaing_id", "campaign_id", "campaignId"}),
        .campaignLid = textOf(o, {"campaing_lid", "campaign_lid", "campaignLid"}),
        .customerId = textOf(o, {"customer_id", "customerId"}),
        .outboundId = textOf(o, {"outbound_id", "outboundId"}),
        .inboundId = textOf(o, {"inbound_id", "inboundId"})};
}

VexoCallingMessage readUpdateStatus(const Json &o, VexoCallingMessageEnvelope envelope, const QString &body) {
    VexoOperatorStatusMessage message{.envelope = std::move(envelope),
                                      .body = textOf(o, {"body", "status"}),
                                      .state = textOf(o, {"state"}),
                                      .cause = textOf(o, {"cause"}),
                                      .managerId = textOf(o, {"managerId", "manager_id"}),
                                      .operatorId = textOf(o, {"operatorId", "operator_id"}),
                                      .requestId = textOf(o, {"requestId", "request_id"})};
    if (!message.body && !message.state) {
        return invalid(std::move(message.envelope), body,
                       QStringLiteral("UpdateStatus requires body/status or state."));
    }
    return message;
}

VexoCallingMessage readAnsweredChangeStatus(const Json &o, VexoCallingMessageEnvelope envelope,
                                            const QString &body) {
    const auto result = textOf(o, {"body", "result"});
    if (!result)
        return invalid(std::move(envelope), body,
                       QStringLiteral("AnsweredChangeStatus requires body/result."));
    return VexoOperatorStatusAcknowledgementMessage{.envelope = std::move(envelope),
                                                    .body = result,
                                                    .state = textOf(o, {"state"}),
                                                    .managerId = textOf(o, {"managerId", "manager_id"}),
                                                    .operatorId = textOf(o, {"operatorId", "operator_id"}),
                                                    .requestId = textOf(o, {"requestId", "request_id"})};
}

VexoCallingMessage readSos(const Json &o, VexoCallingMessageEnvelope envelope) {
    return VexoSosMessage{.envelope = std::move(envelope),
                          .id = textOf(o, {"id"}),
                          .callId = textOf(o, {"callId", "call_id"}),
                          .body = textOf(o, {"body"}),
                          .managerId = textOf(o, {"managerId", "manager_id"}),
                          .operatorId = textOf(o, {"operatorId", "operator_id"}),
                          .senderId = textOf(o, {"senderId", "sender_id"}),
                          .queueId = textOf(o, {"queueId", "queue_id"}),
                          .campaignId = textOf(o, {"campaignId", "campaign_id"}),
                          .customerId = textOf(o, {"customerId", "customer_id"}),
                          .phone = textOf(o, {"phone"}),
                          .requestId = textOf(o, {"requestId", "request_id"}),
                          .sentAt = dateTimeOf(o, {"sentAt", "sent_at"})};
}

}  // namespace

nlohmann::ordered_json VexoCallingMessageCodec::toJson(const VexoCallingMessage &message) const {
    Json json = Json::object();
    std::visit(
        [&json](const auto &m) {
            putEnvelope(json, m.envelope);
            putFields(json, m);
        },
        message);
    return json;
}

QString VexoCallingMessageCodec::encode(const VexoCallingMessage &message) const {
    // Texts come from QString and are valid UTF-8; replacing keeps encoding total all the same.
    return QString::fromStdString(toJson(message).dump(-1, ' ', false, Json::error_handler_t::replace));
}

VexoCallingMessage VexoCallingMessageCodec::decode(const QString &body) const {
    Json parsed;
    try {
        parsed = Json::parse(body.toStdString());
    } catch (const Json::parse_error &error) {
        return invalid({}, body, QStringLiteral("Invalid JSON: ") + QString::fromUtf8(error.what()));
    }
    if (!parsed.is_object())
        return invalid({}, body, QStringLiteral("The message payload must be a JSON object."));
    auto envelope = readEnvelope(parsed);
    switch (envelope.action) {
        case VexoCallingMessageAction::offeringAgent:
            return readOfferingAgent(parsed, std::move(envelope), body);
        case VexoCallingMessageAction::attendedTransferCallData:
            return readAttendedTransfer(parsed, std::move(envelope), body);
        case VexoCallingMessageAction::updateStatus:
            return readUpdateStatus(parsed, std::move(envelope), body);
        case VexoCallingMessageAction::answeredChangeStatus:
            return readAnsweredChangeStatus(parsed, std::move(envelope), body);
        case VexoCallingMessageAction::sos:
            return readSos(parsed, std::move(envelope));
        case VexoCallingMessageAction::talk:
            return VexoTalkMessage{.envelope = std::move(envelope)};
        case VexoCallingMessageAction::unknown:
            return VexoUnknownCallingMessage{.envelope = std::move(envelope)};
    }
    return VexoUnknownCallingMessage{.envelope = std::move(envelope)};
}

}  // namespace vexo
