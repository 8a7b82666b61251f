#pragma once

// Names one SIP dialog: its Call-ID and the two tags. Blank tags count as none.
//
//     SignalingDialogId dialog("abc", "l1", std::nullopt);
//     dialog.toString();   // "abc;local-tag=l1;remote-tag=-"

#include <QHash>
#include <QString>
#include <optional>

namespace vexo {

class SignalingDialogId {
public:
    // Throws ArgumentError (callId): "Signaling Call-ID must not be empty.".
    explicit SignalingDialogId(const QString &callId, const std::optional<QString> &localTag = std::nullopt,
                               const std::optional<QString> &remoteTag = std::nullopt);

    const QString &callId() const { return callId_; }
    const std::optional<QString> &localTag() const { return localTag_; }
    const std::optional<QString> &remoteTag() const { return remoteTag_; }

    // "<callId>;local-tag=<localTag>;remote-tag=<remoteTag>", "-" for an absent tag.
    QString toString() const;

    friend bool operator==(const SignalingDialogId &, const SignalingDialogId &) = default;

private:
    QString callId_;
    std::optional<QString> localTag_;
    std::optional<QString> remoteTag_;
};

size_t qHash(const SignalingDialogId &dialog, size_t seed = 0) noexcept;

}  // namespace vexo
