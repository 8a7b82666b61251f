#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_texts.h"

#include <QStringList>

namespace vexo {
namespace {

QString trimmedEnd(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

}  // namespace

QString formatCallingDiagnostics(std::span<const CallingDiagnostic> records) {
    QStringList blocks;
    for (const CallingDiagnostic &record : records) {
        QString block = QStringLiteral("[") + record.occurredAt.toIso8601String() + QStringLiteral("] [") +
                        wireName(record.severity).toUpper() + QStringLiteral("] [") +
                        wireName(record.category).toUpper() + QStringLiteral("]\n") +
                        trimmedEnd(record.message) + QStringLiteral("\n");
        if (record.error) block += QStringLiteral("Error: ") + *record.error + QStringLiteral("\n");
        if (record.stackTrace) block += *record.stackTrace + QStringLiteral("\n");
        blocks.append(block);
    }
    return trimmedEnd(blocks.join(QStringLiteral("\n")));
}

QString formatSipFlow(std::span<const VexoSipFlowEvent> events) {
    QStringList blocks;
    for (const VexoSipFlowEvent &event : events) {
        blocks.append(QStringLiteral("[") + event.occurredAt.toIso8601String() + QStringLiteral("] ") +
                      wireName(event.direction).toUpper() + QStringLiteral("\n") + trimmedEnd(event.rawText) +
                      QStringLiteral("\n"));
    }
    return trimmedEnd(blocks.join(QStringLiteral("\n")));
}

QString detailText(const CallingDiagnostic &record) {
    QString text = trimmedEnd(record.message);
    if (record.error) text += QStringLiteral("\n\nError: ") + *record.error;
    if (record.stackTrace) text += QStringLiteral("\n\n") + *record.stackTrace;
    return text;
}

QString shortDiagnosticTime(const DateTime &time) {
    return time.toIso8601String().mid(11, 12);
}

QString formatDiagnosticDuration(std::optional<Duration> duration) {
    if (!duration) return QStringLiteral("-");
    const qint64 micros = duration->count();
    if (micros < 1000) return QString::number(micros) + QStringLiteral(" us");
    return QString::number(micros / 1000) + QStringLiteral(" ms");
}

}  // namespace vexo
