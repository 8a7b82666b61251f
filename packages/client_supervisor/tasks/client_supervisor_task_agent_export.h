#pragma once

// The agents of one task saved as a file, in the order the detail page shows them: a CSV text or
// an Excel workbook of one sheet "Агенты", six columns of texts under one header line.
//   - ClientSupervisorTaskAgentExportRow: one agent as the page hands it over.
//   - buildClientSupervisorTaskAgentExportProjection: the texts of every cell, on the UI thread.
//   - encodeClientSupervisorTaskAgentsCsv / ...Xlsx: the bytes, synchronous; what a worker runs.
//     Both refuse more than 20000 agents (tooManyRows) and a file above 10485760 bytes
//     (fileTooLarge) with a ClientSupervisorXlsxException, whose message the page shows.
//   - encodeClientSupervisorTaskAgentFile: the encoder of a format in a short-lived worker, over a
//     copy of the projection; its failure reaches the caller unchanged.
//   - clientSupervisorTaskAgentSaveRequest: what the save dialog is asked for the generated file.
//
//     const auto projection = buildClientSupervisorTaskAgentExportProjection(rows);
//     const auto file = co_await
//     encodeClientSupervisorTaskAgentFile(ClientSupervisorTaskAgentFileFormat::csv,
//                                                                     projection);
//     co_await saver.saveFile(clientSupervisorTaskAgentSaveRequest(file));
//
// Values are immutable and may cross threads; the functions are pure.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/files/vexo_local_file_requests.h"

namespace vexo {

// The name of a format is its file extension.
enum class ClientSupervisorTaskAgentFileFormat { xlsx, csv };
QString clientSupervisorTaskAgentFileFormatName(ClientSupervisorTaskAgentFileFormat format);

struct ClientSupervisorTaskAgentExportRow {
    QString name = {};
    qint64 calls = 0;
    Duration duration = {};
    qint64 priority = 0;
    // Successful calls in percent of the plan; none without a plan.
    std::optional<double> percent = {};
    std::optional<DateTime> lastCall = {};
    friend bool operator==(const ClientSupervisorTaskAgentExportRow &,
                           const ClientSupervisorTaskAgentExportRow &) = default;
};

struct ClientSupervisorTaskAgentExportProjection {
    // "Операторы", "Вызовы", "Длительность", "Приоритет", "%", "Посл. вызов".
    QStringList headers;
    // Six texts per agent, in the order given.
    QList<QStringList> rows;
    friend bool operator==(const ClientSupervisorTaskAgentExportProjection &,
                           const ClientSupervisorTaskAgentExportProjection &) = default;
};

ClientSupervisorTaskAgentExportProjection buildClientSupervisorTaskAgentExportProjection(
    const QList<ClientSupervisorTaskAgentExportRow> &rows);

// Whole seconds (a negative duration as none), each part of two digits or more: "01:02:05",
// "100:00:00".
QString clientSupervisorTaskAgentDurationText(Duration duration);
// "dd.MM.yyyy HH:mm" in local time.
QString clientSupervisorTaskAgentLastCallText(const DateTime &lastCall);

// What a worker gets: the texts and the bounds it checks (20000 rows, 10485760 bytes).
struct ClientSupervisorTaskWorkbookExportRequest {
    ClientSupervisorTaskAgentExportProjection projection;
    ClientSupervisorXlsxLimits limits = {};
};

class ClientSupervisorTaskAgentGeneratedFile {
public:
    // Trims the file name and the MIME type; ArgumentError "Must not be empty." naming "fileName"
    // or "mimeType" for an empty one. The bytes are copied.
    ClientSupervisorTaskAgentGeneratedFile(QByteArray bytes, const QString &fileName,
                                           ClientSupervisorTaskAgentFileFormat format,
                                           const QString &mimeType);

    const QByteArray &bytes() const { return bytes_; }
    const QString &fileName() const { return fileName_; }
    ClientSupervisorTaskAgentFileFormat format() const { return format_; }
    const QString &mimeType() const { return mimeType_; }

private:
    QByteArray bytes_;
    QString fileName_;
    ClientSupervisorTaskAgentFileFormat format_;
    QString mimeType_;
};

// A formula guard (a first character TAB, CR, "+", "-", "=" or "@" gets "'"), then quotes around a
// text holding ",", a double quote, CR or LF, with its double quotes doubled.
QString escapeClientSupervisorTaskAgentCsvCell(const QString &text);

// "agent_list.csv", "text/csv;charset=utf-8": the byte order mark, then UTF-8 lines joined by ","
// and ended by CR LF, the last one too.
ClientSupervisorTaskAgentGeneratedFile encodeClientSupervisorTaskAgentsCsv(
    const ClientSupervisorTaskWorkbookExportRequest &request);
// "agent_list.xlsx": five deflated parts of inline strings.
ClientSupervisorTaskAgentGeneratedFile encodeClientSupervisorTaskAgentsXlsx(
    const ClientSupervisorTaskWorkbookExportRequest &request);

// The five parts of the workbook, in the order of the package, by entry name.
struct ClientSupervisorTaskWorkbookPart {
    QByteArray name;
    QByteArray xml;
};
QList<ClientSupervisorTaskWorkbookPart> clientSupervisorTaskWorkbookParts(
    const ClientSupervisorTaskAgentExportProjection &projection);

// Encodes on a worker thread; completes on the calling thread's scheduler.
async::Future<ClientSupervisorTaskAgentGeneratedFile> encodeClientSupervisorTaskAgentFile(
    ClientSupervisorTaskAgentFileFormat format, ClientSupervisorTaskAgentExportProjection projection);

// Titled "Экспорт агентов задачи", offering the format's extension alone.
VexoLocalFileSaveRequest clientSupervisorTaskAgentSaveRequest(
    const ClientSupervisorTaskAgentGeneratedFile &file);

}  // namespace vexo
