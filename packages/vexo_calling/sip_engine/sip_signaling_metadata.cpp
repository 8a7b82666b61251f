#include "vexo_calling/sip_engine/sip_signaling_metadata.h"

#include <vector>

namespace vexo {

namespace {

std::vector<SignalingHeaders::Entry> groupHeaders(const SipMessage &message, int *droppedHeaderCount) {
    std::vector<SignalingHeaders::Entry> entries;
    int dropped = 0;
    for (const SipHeader &header : message.headers()) {
        const QString name = canonicalSipHeaderName(header.name());
        if (!SignalingHeaders::acceptsEntry(name, {header.value()})) {
            ++dropped;
            continue;
        }
        auto existing = std::find_if(entries.begin(), entries.end(),
                                     [&](const SignalingHeaders::Entry &entry) { return entry.first == name; });
        if (existing == entries.end()) {
            entries.push_back({name, {header.value()}});
        } else {
            existing->second.append(header.value());
        }
    }
    if (droppedHeaderCount) *droppedHeaderCount = dropped;
    return entries;
}

}  // namespace

SignalingHeaders signalingHeadersFromSipMessage(const SipMessage &message, int *droppedHeaderCount) {
    return SignalingHeaders(groupHeaders(message, droppedHeaderCount));
}

CallSignalingMetadata callSignalingMetadataFromSipMessage(const SipMessage &message,
                                                          const std::optional<QString> &localTag,
                                                          const std::optional<QString> &remoteTag,
                                                          const QString &callId, int *droppedHeaderCount) {
    std::vector<SignalingHeaders::Entry> entries = groupHeaders(message, droppedHeaderCount);
    SignalingDialogId dialog(callId, localTag, remoteTag);
    return CallSignalingMetadata(std::move(dialog), SignalingHeaders(entries));
}

}  // namespace vexo
