#pragma once

// ApplicationAccessPolicy: which of the operator, supervisor and reports workspaces a signed-in
// user may open. The granted policy comes from the operator profile; the update policy may take
// workspaces away again (withoutWorkspace). A profile that opens nothing is refused with
// ApplicationAccessDeniedException, so a granted policy always has a default workspace.
//
//     const auto policy = ApplicationAccessPolicy::fromProfile(profile);   // or the exception
//     policy.workspaces();          // {"operator", "reports"}
//     policy.defaultWorkspace();    // "operator"; StateError when nothing is allowed
//
// Values are immutable and may be copied to any thread.

#include <QString>
#include <QStringList>

#include "platform/errors/errors.h"
#include "vexo_client_contracts/operator_profile.h"

namespace vexo {

// The workspace identifiers, in the order they are offered.
inline constexpr const char *operatorWorkspaceId = "operator";
inline constexpr const char *supervisorWorkspaceId = "supervisor";
inline constexpr const char *reportsWorkspaceId = "reports";

// Raised when a profile allows no workspace at all:
// "ApplicationAccessDeniedException(no_available_workspace)".
class ApplicationAccessDeniedException : public Error {
public:
    ApplicationAccessDeniedException();
    QString toString() const override;
};

class ApplicationAccessPolicy {
public:
    constexpr ApplicationAccessPolicy(bool operator_, bool supervisor, bool reports)
        : operator__(operator_), supervisor_(supervisor), reports_(reports) {}

    // operator: the profile has an extension; supervisor: queue administrator; reports: reporter.
    // Throws ApplicationAccessDeniedException when none holds.
    static ApplicationAccessPolicy fromProfile(const OperatorProfile &profile);

    bool operator_() const { return operator__; }
    bool supervisor() const { return supervisor_; }
    bool reports() const { return reports_; }

    // The allowed identifiers in the order "operator", "supervisor", "reports".
    QStringList workspaces() const;
    // The first allowed workspace; StateError "The authenticated user has no application
    // workspace." when none is.
    QString defaultWorkspace() const;

    friend bool operator==(const ApplicationAccessPolicy &, const ApplicationAccessPolicy &) = default;

private:
    bool operator__;
    bool supervisor_;
    bool reports_;
};

}  // namespace vexo
