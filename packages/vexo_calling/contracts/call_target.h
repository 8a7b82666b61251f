#pragma once

// The party of a call: whom an outgoing call dials, or who placed an incoming call. The address is
// trimmed and must not be blank; a blank display name counts as none.
//
//     CallTarget target(" sip:100@pbx ", " Desk ");   // address "sip:100@pbx", displayName "Desk"
//     CallTarget(" sip:100@pbx ", "  ") == CallTarget("sip:100@pbx");

#include <QHash>
#include <QString>
#include <optional>

namespace vexo {

class CallTarget {
public:
    explicit CallTarget(const QString &address, const std::optional<QString> &displayName = std::nullopt);

    const QString &address() const { return address_; }
    const std::optional<QString> &displayName() const { return displayName_; }

    friend bool operator==(const CallTarget &, const CallTarget &) = default;

private:
    QString address_;
    std::optional<QString> displayName_;
};

size_t qHash(const CallTarget &target, size_t seed = 0) noexcept;

}  // namespace vexo
