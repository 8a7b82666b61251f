#pragma once

// Finds the one live call an application message is about. The candidates are the calls of the
// snapshot that are neither terminated nor failed and have a context; a fixed order of strategies
// decides, the first that applies giving the answer: one candidate left is a match, none is not
// found, more are ambiguous. Texts compare trimmed and lower-cased, an empty one counting as none.
// A constant value without state.
//
//     const VexoCallMessageCorrelator correlator;
//     const auto result = correlator.correlate(contexts, message, snapshot, received);
//     if (auto *matched = std::get_if<VexoCallCorrelationMatched>(&result)) apply(matched->context);

#include <QString>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vexo_calling/contracts/calling_snapshot.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling_integration/context/vexo_call_context.h"
#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo {

struct VexoCallCorrelationMatched {
    VexoCallContext context;
    friend bool operator==(const VexoCallCorrelationMatched &, const VexoCallCorrelationMatched &) = default;
};

struct VexoCallCorrelationAmbiguous {
    QString strategy;
    // In the order of the contexts given.
    std::vector<CallId> callIds;
    friend bool operator==(const VexoCallCorrelationAmbiguous &,
                           const VexoCallCorrelationAmbiguous &) = default;
};

struct VexoCallCorrelationNotFound {
    QString strategy;
    friend bool operator==(const VexoCallCorrelationNotFound &,
                           const VexoCallCorrelationNotFound &) = default;
};

using VexoCallCorrelationResult =
    std::variant<VexoCallCorrelationMatched, VexoCallCorrelationAmbiguous, VexoCallCorrelationNotFound>;

// What lies between "<" and a later ">", without "sip:"/"sips:", cut at "@" then ";", trimmed and
// lower-cased; none when empty. "<sip:Op7@pbx;transport=ws>" gives "op7".
std::optional<QString> vexoSipUserPart(const QString &text);
// Trimmed, without white space and without anything but A-Z a-z 0-9 - . _ + # *, lower-cased;
// none when empty.
std::optional<QString> vexoNormalizedPhone(const QString &text);

// The de-duplication key of a MESSAGE that carries no message id of its own: "sip:" + Call-ID + ":"
// + CSeq, the Call-ID from the "call-id" header, else from the related dialog, the CSeq from the
// "cseq" header, both trimmed; the MESSAGE's own id when either is missing.
QString incomingMessageDeduplicationKey(const IncomingCallingMessage &message);

class VexoCallMessageCorrelator {
public:
    static inline const QString relatedCallIdStrategy = QStringLiteral("related_call_id");
    static inline const QString interactionIdStrategy = QStringLiteral("interaction_id");
    static inline const QString signalingCallIdStrategy = QStringLiteral("signaling_call_id");
    static inline const QString fromIdStrategy = QStringLiteral("from_id");
    static inline const QString queueStrategy = QStringLiteral("queue");
    static inline const QString phoneStrategy = QStringLiteral("phone");
    static inline const QString uniqueAwaitingQueueCallStrategy =
        QStringLiteral("unique_awaiting_queue_call");
    static inline const QString unsupportedMessageStrategy = QStringLiteral("unsupported_message");

    // The contexts in the order the caller keeps them; that order is the order of ambiguous ids.
    VexoCallCorrelationResult correlate(const std::vector<VexoCallContext> &contexts,
                                        const VexoCallingMessage &message, const CallingSnapshot &snapshot,
                                        const IncomingCallingMessage &received) const;
    VexoCallCorrelationResult correlate(const std::unordered_map<CallId, VexoCallContext> &contexts,
                                        const VexoCallingMessage &message, const CallingSnapshot &snapshot,
                                        const IncomingCallingMessage &received) const;
};

}  // namespace vexo
