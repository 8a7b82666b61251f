#pragma once

// One party of a SIP MESSAGE: its SIP URI as text (trimmed, not blank) and an optional display
// name (blank counts as none).
//
//     CallingMessageAddress to("sip:200@pbx", QStringLiteral("Desk \"2\""));
//     to.toString();                            // "Desk \"2\" <sip:200@pbx>"
//     to.toNameAddr("sip:200@pbx.example");     // "\"Desk \\\"2\\\"\" <sip:200@pbx.example>"

#include <QString>
#include <optional>

namespace vexo {

class CallingMessageAddress {
public:
    // Throws ArgumentError (value): "Message address must not be empty.".
    explicit CallingMessageAddress(const QString &value,
                                   const std::optional<QString> &displayName = std::nullopt);

    const QString &value() const { return value_; }
    const std::optional<QString> &displayName() const { return displayName_; }

    // "<displayName> <<value>>" with a display name, the value alone without.
    QString toString() const;
    // The address as a SIP name-addr around `uri`: the display name quoted (backslashes doubled
    // first, then quotes escaped) before "<uri>".
    QString toNameAddr(const QString &uri) const;

    friend bool operator==(const CallingMessageAddress &, const CallingMessageAddress &) = default;

private:
    QString value_;
    std::optional<QString> displayName_;
};

}  // namespace vexo
