#pragma once

// The call-limit import, as logic: a picked workbook read in two passes on short-lived workers.
// The inspection gives the first worksheet's header texts and its number of data rows, so that the
// supervisor can say which column holds the user id, the full name and the limit; the parse with
// that mapping resolves every data row against the operators the supervisor may edit (the
// candidates) and gives the accepted limits by operator key with every rejected row's error.
//
//     auto inspection = co_await inspectClientSupervisorCallLimitsXlsx(file.bytes());
//     auto mapping = ClientSupervisorCallLimitsImportMapping::guess(inspection.headers);
//     auto result = co_await parseClientSupervisorCallLimitsXlsx(file.bytes(), candidates, mapping);
//     controller.applyImportedLimits(result.limits);
//
// On the calling thread the entry points only check the size (an empty or oversized file throws
// ClientSupervisorXlsxException at the call) and copy what the worker gets; the worker's reader
// failures arrive as the same exception. Problems of the mapping and of single rows are errors in
// the result, never failures of the pass. The synchronous passes are pure and safe in any worker.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/async/future.h"

namespace vexo {

struct ClientSupervisorCallLimitsWorkbookInspection {
    // One per column, as the reader gives them.
    QStringList headers = {};
    qsizetype rowCount = 0;
    friend bool operator==(const ClientSupervisorCallLimitsWorkbookInspection &,
                           const ClientSupervisorCallLimitsWorkbookInspection &) = default;
};

// Zero-based columns; none: not chosen.
struct ClientSupervisorCallLimitsImportMapping {
    std::optional<int> userIdColumn = {};
    std::optional<int> fullNameColumn = {};
    std::optional<int> limitColumn = {};

    // The columns whose headers name the fields, in the order of each field's names: the id as
    // "id", "id пользователя", "user id", "userid", "user_id" or "логин"; the name as "фио",
    // "оператор", "агент", "имя" or "name"; the limit as "лимит", "limit" or "лимит звонков".
    // Headers compare trimmed, lower-cased, with "ё" as "е" and white space runs as one blank;
    // of two alike headers the first column counts.
    static ClientSupervisorCallLimitsImportMapping guess(const QStringList &headers);
    friend bool operator==(const ClientSupervisorCallLimitsImportMapping &,
                           const ClientSupervisorCallLimitsImportMapping &) = default;
};

// An operator the file may name: the user id as the directory spells it, and the name.
struct ClientSupervisorCallLimitsImportCandidate {
    QString userId = {};
    QString displayName = {};
    friend bool operator==(const ClientSupervisorCallLimitsImportCandidate &,
                           const ClientSupervisorCallLimitsImportCandidate &) = default;
};

struct ClientSupervisorCallLimitsImportError {
    QString message = {};
    // The worksheet row; 1 for the mapping's and the file's errors.
    qint64 row = 1;
    std::optional<int> column = {};
    friend bool operator==(const ClientSupervisorCallLimitsImportError &,
                           const ClientSupervisorCallLimitsImportError &) = default;
};

// The accepted limits by operator key (canonicalId of the user id; none: an empty limit), in the
// order of each operator's accepted row, as parallel lists; and the errors in the order found.
class ClientSupervisorCallLimitsImportResult {
public:
    struct Entry {
        QString key;
        std::optional<qint64> limit;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    ClientSupervisorCallLimitsImportResult() = default;
    ClientSupervisorCallLimitsImportResult(QList<Entry> limits,
                                           QList<ClientSupervisorCallLimitsImportError> errors)
        : limits_(std::move(limits)), errors_(std::move(errors)) {}

    const QList<Entry> &limits() const { return limits_; }
    const QList<ClientSupervisorCallLimitsImportError> &errors() const { return errors_; }
    // The limits as the controller's import takes them.
    QMap<QString, std::optional<qint64>> limitMap() const;
    friend bool operator==(const ClientSupervisorCallLimitsImportResult &,
                           const ClientSupervisorCallLimitsImportResult &) = default;

private:
    QList<Entry> limits_;
    QList<ClientSupervisorCallLimitsImportError> errors_;
};

// Trimmed, lower-cased, "ё" as "е", every white space run as one blank.
QString normalizeClientSupervisorCallLimitsName(const QString &text);

// Entry points, called on the UI thread.
async::Future<ClientSupervisorCallLimitsWorkbookInspection> inspectClientSupervisorCallLimitsXlsx(
    const QByteArray &bytes);
async::Future<ClientSupervisorCallLimitsImportResult> parseClientSupervisorCallLimitsXlsx(
    const QByteArray &bytes, const QList<ClientSupervisorCallLimitsImportCandidate> &candidates,
    const ClientSupervisorCallLimitsImportMapping &mapping);

// The passes themselves, synchronous: what the workers run.
ClientSupervisorCallLimitsWorkbookInspection inspectClientSupervisorCallLimitsWorkbook(QByteArrayView bytes);
ClientSupervisorCallLimitsImportResult parseClientSupervisorCallLimitsWorkbook(
    QByteArrayView bytes, const QList<ClientSupervisorCallLimitsImportCandidate> &candidates,
    const ClientSupervisorCallLimitsImportMapping &mapping);

}  // namespace vexo
