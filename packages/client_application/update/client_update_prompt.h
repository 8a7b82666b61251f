#pragma once

// What the update prompts say about a decision and which link they act on, shared by the banner over
// a workspace, the view that replaces a blocked workspace and the link on the sign-in view.
//
//     clientUpdateReasonTitle(decision.reason);   // "Доступно обновление"
//     clientUpdateActionWord(decision);           // "Обновить", or "Откатить" for a rollback
//     clientUpdateLink(decision);                 // the App Installer link, else the download link
//     toUpdaterVersion("2.4.1+17");               // "2.4.1.17": what the package updater accepts
//
// Pure functions of their arguments.

#include <QString>
#include <QUrl>
#include <optional>

#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/update/client_application_version.h"
#include "client_application/update/client_update_decision.h"

namespace vexo {

QString clientUpdateReasonTitle(ClientUpdateDecisionReason reason);
// Empty for `none`.
QString clientUpdateReasonExplanation(ClientUpdateDecisionReason reason);
QString clientUpdateActionWord(const ClientUpdateDecision &decision);

// "Текущая версия: 2.4.0 · Доступная версия: 2.5.0"; a block without a target says on a second line
// that no version is assigned.
QString clientUpdateVersionLine(const ClientUpdateDecision &decision);

std::optional<QUrl> clientUpdateLink(const ClientUpdateDecision &decision);
// Whether the link's path ends with ".appinstaller", in any case.
bool isAppInstallerLink(const QUrl &link);

// Three or four decimal numbers without leading zeros (the fourth may follow a "+"), each at most
// 65535, the first not 0, as four numbers joined by "."; none for anything else.
std::optional<QString> toUpdaterVersion(const std::optional<QString> &targetVersion);

// The decision the sign-in view offers: over the operator, supervisor and reports workspaces in this
// order (a workspace without a policy is skipped), the first of the heaviest kind; none when every
// decision allows.
std::optional<ClientUpdateDecision> signInUpdateDecision(const ClientUpdateConfiguration &configuration,
                                                         const ClientApplicationVersion &applicationVersion);

}  // namespace vexo
