#pragma once

// The agent statistics of a campaign (outbound, inbound, or a group number) saved as CSV or XLSX.
// A page maps its agent rows into the export's string table (the projection), then asks for a save
// request, which it hands to the local file gateway:
//
//     auto projection = co_await prepareCampaignAgentExportProjection(rows, [](const AgentRow &row) {
//         return ClientSupervisorOutboundAgentExportRow{row.name, row.successful, ...};
//     });
//     auto request = co_await exportCampaignAgentsCsv(projection, title + "_agents.csv");
//     co_await gateway.save(request);
//
// The mapping runs on the calling (UI) thread in slices of 256 rows with the end of a frame between
// them; the projection is built and each file encoded in short-lived background workers on copies.
// Every failure is a ClientSupervisorOutboundFileException, the same kind and text from a worker.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "client_supervisor/outbound_campaigns/files/client_supervisor_outbound_file_limits.h"
#include "platform/async/background.h"
#include "platform/async/future.h"
#include "platform/async/future_utils.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/files/vexo_local_file_requests.h"

namespace vexo {

// One agent line, columns A..K.
struct ClientSupervisorOutboundAgentExportRow {
    QString displayName;
    qint64 callsSuccessful = 0;
    qint64 callsCanceled = 0;
    qint64 callsShort = 0;
    qint64 callsUnsuccessful = 0;
    qint64 callsTransferCompleted = 0;
    qint64 callsTransferAccepted = 0;
    std::optional<Duration> durationTotal;
    std::optional<Duration> durationP90;
    std::optional<Duration> waitingMedian;
    std::optional<double> percent;
    friend bool operator==(const ClientSupervisorOutboundAgentExportRow &,
                           const ClientSupervisorOutboundAgentExportRow &) = default;
};

// The table as it is written: two header rows and 11 texts per agent.
struct ClientSupervisorOutboundAgentExportProjection {
    QStringList headerTop;
    QStringList headerBottom;
    QList<QStringList> rows;
    friend bool operator==(const ClientSupervisorOutboundAgentExportProjection &,
                           const ClientSupervisorOutboundAgentExportProjection &) = default;
};

inline constexpr qsizetype agentExportSliceRows = 256;
inline constexpr char defaultAgentExportDialogTitle[] = "Экспорт агентов кампании";

// tooManyRows "Слишком много строк для экспорта: N."
void ensureAgentExportRowCount(qsizetype rows, const ClientSupervisorOutboundFileLimits &limits = {});

ClientSupervisorOutboundAgentExportProjection buildClientSupervisorOutboundAgentExportProjection(
    const QList<ClientSupervisorOutboundAgentExportRow> &rows);

namespace detail {

template <class Row, class ToExportRow>
async::Future<ClientSupervisorOutboundAgentExportProjection> mapAgentExportRowsBetweenFrames(
    QList<Row> rows, ToExportRow toExportRow) {
    // A zero-delay task runs after the events already queued: on the UI thread, after input and
    // paint; on the fake scheduler, one turn.
    co_await async::delay(async::Scheduler::current(), Duration(0));
    QList<ClientSupervisorOutboundAgentExportRow> mapped;
    mapped.reserve(rows.size());
    for (qsizetype start = 0; start < rows.size(); start += agentExportSliceRows) {
        const qsizetype end = std::min(rows.size(), start + agentExportSliceRows);
        for (qsizetype i = start; i < end; ++i) mapped.append(toExportRow(rows[i]));
        if (end < rows.size()) co_await async::delay(async::Scheduler::current(), Duration(0));
    }
    // A statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
    auto building = async::runInBackground(
        [mapped = std::move(mapped)] { return buildClientSupervisorOutboundAgentExportProjection(mapped); });
    co_return co_await building;
}

}  // namespace detail

// Called on the UI thread. More than 20000 rows throw at once, before any mapping.
template <class Row, class ToExportRow>
async::Future<ClientSupervisorOutboundAgentExportProjection> prepareCampaignAgentExportProjection(
    QList<Row> rows, ToExportRow toExportRow) {
    ensureAgentExportRowCount(rows.size());
    return detail::mapAgentExportRowsBetweenFrames(std::move(rows), std::move(toExportRow));
}

// "-" for a negative duration, whole hours of two digits or more, minutes, whole seconds:
// "01:02:03", "100:00:00", "-00:01:30"; "" for none.
QString formatExportDuration(const std::optional<Duration> &duration);
// One decimal with a full stop, rounded from the binary value (halves away from zero): "33.3",
// "5.0"; "" for none, infinity and NaN.
QString formatExportPercent(const std::optional<double> &percent);

// tooManyRows, cellTooLarge "Ячейка XLSX превышает лимит 32767 символов." (also for CSV) or
// expandedDataTooLarge "Данные экспорта превышают допустимый размер.".
void ensureAgentExportWithinLimits(const ClientSupervisorOutboundAgentExportProjection &projection,
                                   const ClientSupervisorOutboundFileLimits &limits = {});

// A spreadsheet program reads a cell starting with + - = @ (after white space) or with a tab or
// line break as a formula: such a text gets an apostrophe in front.
QString guardCsvFormula(const QString &text);
// The formula guard, then double quotes around a text holding a comma, quote, CR or LF.
QString escapeCsvCell(const QString &text);
// Any code point XML 1.0 does not allow (unpaired surrogates too) as U+FFFD, then & < > escaped.
QString escapeXmlText(const QString &text);

// The encoders, synchronous: what the workers run. fileTooLarge "Сформированный файл превышает
// допустимый размер." above maxFileBytes.
QByteArray encodeClientSupervisorOutboundAgentsCsv(
    const ClientSupervisorOutboundAgentExportProjection &projection,
    const ClientSupervisorOutboundFileLimits &limits = {});
QByteArray encodeClientSupervisorOutboundAgentsXlsx(
    const ClientSupervisorOutboundAgentExportProjection &projection,
    const ClientSupervisorOutboundFileLimits &limits = {});
// The one worksheet of the XLSX package, as written.
QByteArray agentWorksheetXml(const ClientSupervisorOutboundAgentExportProjection &projection);

// A file name the save dialogs of every system accept, with the extension: "Кампания: март" gives
// "Кампания_ март.csv", "con.txt" "_con.txt.csv", "" "outbound_agents.csv".
QString sanitizeExportFileName(const QString &name, const QString &extension);

async::Future<VexoLocalFileSaveRequest> createClientSupervisorOutboundAgentsCsvSaveRequest(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &dialogTitle,
    const QString &fileName);
async::Future<VexoLocalFileSaveRequest> createClientSupervisorOutboundAgentsXlsxSaveRequest(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &dialogTitle,
    const QString &fileName);

async::Future<VexoLocalFileSaveRequest> exportCampaignAgentsCsv(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &fileName,
    const QString &dialogTitle = QString::fromUtf8(defaultAgentExportDialogTitle));
async::Future<VexoLocalFileSaveRequest> exportCampaignAgentsXlsx(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &fileName,
    const QString &dialogTitle = QString::fromUtf8(defaultAgentExportDialogTitle));

}  // namespace vexo
