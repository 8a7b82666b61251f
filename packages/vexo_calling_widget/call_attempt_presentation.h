#pragma once

// What the failed-call overlay says about an outgoing call that did not get through: a fixed
// Russian text for the common SIP refusals, else the code with the far end's own phrase.
//
//     callAttemptPresentation(486, "Busy Here").text;   // "Пользователь занят"
//     callAttemptPresentation(499, std::nullopt).text;  // "SIP 499"

#include <QString>
#include <optional>

namespace vexo {

struct VexoCallAttemptPresentation {
    QString text;
    friend bool operator==(const VexoCallAttemptPresentation &,
                           const VexoCallAttemptPresentation &) = default;
};

VexoCallAttemptPresentation callAttemptPresentation(std::optional<int> responseCode,
                                                    const std::optional<QString> &responseReason);

}  // namespace vexo
