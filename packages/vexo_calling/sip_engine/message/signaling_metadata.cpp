#include "vexo_calling/sip_engine/message/signaling_metadata.h"

#include <QHash>
#include <vector>

namespace vexo {

namespace {

std::vector<SignalingHeaders::Entry> groupHeaders(const SipMessage &message, int *droppedHeaderCount) {
    std::vector<SignalingHeaders::Entry> entries;
    QHash<QString, size_t> positions;  // a hostile message may carry thousands of names
    int dropped = 0;
    for (const SipHeader &header : message.headers()) {
        const QString name = canonicalSipHeaderName(header.name());
        if (!SignalingHeaders::acceptsEntry(name, {header.value()})) {
            ++dropped;
            continue;
        }
        const auto place = positions.constFind(name);
        if (place == positions.cend()) {
            positions.insert(name, entries.size());
            entries.push_back({name, {header.value()}});
        } else {
            entries[*place].second.append(header.value());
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
