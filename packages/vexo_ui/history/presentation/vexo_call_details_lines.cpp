#include "vexo_ui/history/presentation/vexo_call_details_lines.h"

#include "platform/text/text.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"

namespace vexo {

namespace {

QString partyText(const VexoCallPartyDetails &party) {
    const QString name = text::trim(party.name);
    const QString number = party.number ? text::trim(*party.number) : QString();
    if (!number.isEmpty() && number != name)
        return (name.isEmpty() ? QStringLiteral("—") : name) + " · " + number;
    return name.isEmpty() ? QStringLiteral("—") : name;
}

}  // namespace

QList<VexoCallDetailsLine> vexoCallDetailsLines(const VexoCallDetailsData &data) {
    QList<VexoCallDetailsLine> lines;
    if (data.start)
        lines.append({.label = "дата и время",
                      .value = history_text::date(*data.start) + u' ' + history_text::time(*data.start),
                      .monospace = true});
    lines.append({.label = "сторона А", .value = partyText(data.partyA)});
    lines.append({.label = "сторона Б", .value = partyText(data.partyB)});
    const QString campaign = data.campaign ? text::trim(*data.campaign) : QString();
    if (!campaign.isEmpty()) lines.append({.label = "кампания", .value = campaign});
    const QString group = data.groupNumber ? text::trim(*data.groupNumber) : QString();
    if (!group.isEmpty()) lines.append({.label = "групповой номер", .value = group});
    lines.append({.label = "тип", .value = data.typeText});
    lines.append({.label = "направление", .value = data.directionText});
    lines.append({.label = "статус", .value = data.statusText, .tone = data.statusTone});
    lines.append(
        {.label = "длительность", .value = history_text::duration(data.duration), .monospace = true});
    lines.append({.label = "ожидание", .value = history_text::duration(data.waiting), .monospace = true});
    return lines;
}

QString vexoCallDetailsCopyText(const VexoCallDetailsData &data) {
    const auto lines = vexoCallDetailsLines(data);
    qsizetype width = 0;
    for (const auto &line : lines) width = std::max(width, line.label.size());
    QStringList out;
    for (const auto &line : lines) out.append(line.label.leftJustified(width + 2, u' ') + line.value);
    return out.join(u'\n');
}

}  // namespace vexo
