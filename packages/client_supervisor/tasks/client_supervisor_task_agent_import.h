#pragma once

// Reading a task's agents from an XLSX workbook: one line per agent, named by user id or by full
// name, with an optional priority and plan.
//   - inspectClientSupervisorTaskAgentsXlsx: the first sheet's headers and the number of its data
//     rows, for the mapping dialog;
//   - guessClientSupervisorTaskAgentImportMapping: the columns whose normalised header (trimmed,
//     lower-cased, runs of "_", "-", "." and of white space as one space) is a known alias, the
//     first one from the left for each field;
//   - parseClientSupervisorTaskAgentsXlsx: every line resolved against the candidates (the agents
//     the supervisor may edit): an id found wins, else a name that matches exactly one candidate;
//     the accepted agents by user key with the rejected lines as errors.
//
//     const auto inspection = co_await inspectClientSupervisorTaskAgentsXlsx(bytes);
//     const auto result = co_await parseClientSupervisorTaskAgentsXlsx(bytes, candidates, mapping);
//     editor.applyImportedAgents(result.agentSettings);
//
// Both check the size on the calling thread, then read a copy of the bytes on a background worker;
// the reader's ClientSupervisorXlsxException reaches the caller unchanged. parse...Worksheet is
// the synchronous core, for any thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "platform/async/future.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks.h"

namespace vexo {

struct ClientSupervisorTaskAgentWorkbookInspection {
    QStringList headers = {};
    int rowCount = 0;
    friend bool operator==(const ClientSupervisorTaskAgentWorkbookInspection &,
                           const ClientSupervisorTaskAgentWorkbookInspection &) = default;
};

enum class ClientSupervisorTaskAgentImportErrorCode {
    noData,
    missingIdentityMapping,
    duplicateMappingColumn,
    mappingColumnOutOfRange,
    missingIdentity,
    unknownUserId,
    unknownDisplayName,
    ambiguousDisplayName,
    duplicateAgent,
    invalidPriority,
    invalidPlan,
};

// The Russian text shown for the code.
QString clientSupervisorTaskAgentImportMessage(ClientSupervisorTaskAgentImportErrorCode code);

struct ClientSupervisorTaskAgentImportError {
    ClientSupervisorTaskAgentImportErrorCode code = ClientSupervisorTaskAgentImportErrorCode::noData;
    QString message = {};
    // The worksheet's row number; 1 for the mapping's and the whole file's errors.
    qint64 row = 1;
    std::optional<int> column = {};
    QString value = {};

    static ClientSupervisorTaskAgentImportError of(ClientSupervisorTaskAgentImportErrorCode code,
                                                   qint64 row = 1, std::optional<int> column = {},
                                                   QString value = {});
    friend bool operator==(const ClientSupervisorTaskAgentImportError &,
                           const ClientSupervisorTaskAgentImportError &) = default;
};

struct ClientSupervisorTaskAgentImportMapping {
    std::optional<int> userIdColumn = {};
    std::optional<int> fullNameColumn = {};
    std::optional<int> priorityColumn = {};
    std::optional<int> planColumn = {};

    // Every broken rule at once: no identity column, a column chosen twice, a column outside
    // 0..columnCount-1 (each distinct one once).
    QList<ClientSupervisorTaskAgentImportError> validateMapping(int columnCount) const;
    friend bool operator==(const ClientSupervisorTaskAgentImportMapping &,
                           const ClientSupervisorTaskAgentImportMapping &) = default;
};

struct ClientSupervisorTaskAgentImportCandidate {
    // Trimmed: ArgumentError("Must not be empty.", "userId") when nothing is left.
    ClientSupervisorTaskAgentImportCandidate(const QString &userId, const QString &displayName);
    QString userId;
    QString displayName;
};

struct ClientSupervisorTaskAgentImportResult {
    // By user key, in the order of each agent's first accepted line.
    QList<std::pair<QString, SupervisorTaskAgentSettings>> agentSettings = {};
    QList<ClientSupervisorTaskAgentImportError> errors = {};

    QMap<QString, SupervisorTaskAgentSettings> settingsByKey() const;
};

// Trim, lower-case, "ё" as "е", runs of white space as one space.
QString normalizeTaskAgentName(const QString &text);
// Trim, lower-case, runs of "_", "-" and "." and then of white space as one space.
QString normalizeTaskAgentImportHeader(const QString &text);
ClientSupervisorTaskAgentImportMapping guessClientSupervisorTaskAgentImportMapping(
    const QStringList &headers);

ClientSupervisorTaskAgentWorkbookInspection inspectClientSupervisorTaskAgentsWorksheet(
    const ClientSupervisorXlsxWorksheet &sheet);
ClientSupervisorTaskAgentImportResult parseClientSupervisorTaskAgentsWorksheet(
    const ClientSupervisorXlsxWorksheet &sheet,
    const QList<ClientSupervisorTaskAgentImportCandidate> &candidates,
    const ClientSupervisorTaskAgentImportMapping &mapping);

async::Future<ClientSupervisorTaskAgentWorkbookInspection> inspectClientSupervisorTaskAgentsXlsx(
    const QByteArray &bytes);
async::Future<ClientSupervisorTaskAgentImportResult> parseClientSupervisorTaskAgentsXlsx(
    const QByteArray &bytes, const QList<ClientSupervisorTaskAgentImportCandidate> &candidates,
    const ClientSupervisorTaskAgentImportMapping &mapping);

}  // namespace vexo
