#include "client_supervisor/tasks/client_supervisor_task_agent_import.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <utility>

#include "client_supervisor/files/import_integer.h"
#include "platform/async/background.h"
#include "platform/errors/errors.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using Code = ClientSupervisorTaskAgentImportErrorCode;
using ImportError = ClientSupervisorTaskAgentImportError;
using Candidate = ClientSupervisorTaskAgentImportCandidate;

QString collapseWhiteSpace(QString text) {
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(space, QStringLiteral(" "));
}

std::optional<QString> cellText(const ClientSupervisorXlsxRow &row, const std::optional<int> &column) {
    if (!column) return std::nullopt;
    std::optional<QString> text = row.cell(*column);
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// A resolved candidate's index, or the error of the row.
struct Resolution {
    int candidate = -1;
    std::optional<ImportError> error = {};
};

}  // namespace

QString clientSupervisorTaskAgentImportMessage(Code code) {
    switch (code) {
        case Code::noData:
            return QStringLiteral("В файле нет данных для импорта");
        case Code::missingIdentityMapping:
            return QStringLiteral("Выберите столбец ID или ФИО оператора");
        case Code::duplicateMappingColumn:
            return QStringLiteral("Для полей нужно выбрать разные столбцы");
        case Code::mappingColumnOutOfRange:
            return QStringLiteral("Выбранный столбец отсутствует в файле");
        case Code::missingIdentity:
            return QStringLiteral("В строке не указан ID или ФИО оператора");
        case Code::unknownUserId:
            return QStringLiteral("Оператор с таким ID не найден");
        case Code::unknownDisplayName:
            return QStringLiteral("Оператор с таким ФИО не найден");
        case Code::ambiguousDisplayName:
            return QStringLiteral("Найдено несколько операторов с таким ФИО");
        case Code::duplicateAgent:
            return QStringLiteral("Оператор повторяется в файле");
        case Code::invalidPriority:
            return QStringLiteral("Приоритет должен быть целым числом от 0 до 2147483647");
        case Code::invalidPlan:
            return QStringLiteral("План должен быть целым числом от 0 до 2147483647");
    }
    return {};
}

ImportError ImportError::of(Code code, qint64 row, std::optional<int> column, QString value) {
    return {.code = code,
            .message = clientSupervisorTaskAgentImportMessage(code),
            .row = row,
            .column = column,
            .value = std::move(value)};
}

QList<ImportError> ClientSupervisorTaskAgentImportMapping::validateMapping(int columnCount) const {
    QList<ImportError> errors;
    if (!userIdColumn && !fullNameColumn) errors.append(ImportError::of(Code::missingIdentityMapping));
    QList<int> chosen;
    for (const std::optional<int> &column : {userIdColumn, fullNameColumn, priorityColumn, planColumn})
        if (column) chosen.append(*column);
    QList<int> distinct;
    for (int column : chosen)
        if (!distinct.contains(column)) distinct.append(column);
    if (distinct.size() != chosen.size()) errors.append(ImportError::of(Code::duplicateMappingColumn));
    for (int column : distinct) {
        if (column < 0 || column >= columnCount)
            errors.append(ImportError::of(Code::mappingColumnOutOfRange, 1, column, QString::number(column)));
    }
    return errors;
}

Candidate::ClientSupervisorTaskAgentImportCandidate(const QString &id, const QString &name)
    : userId(id.trimmed()), displayName(name.trimmed()) {
    if (userId.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("userId"));
}

QMap<QString, SupervisorTaskAgentSettings> ClientSupervisorTaskAgentImportResult::settingsByKey() const {
    QMap<QString, SupervisorTaskAgentSettings> byKey;
    for (const auto &[key, settings] : agentSettings) byKey.insert(key, settings);
    return byKey;
}

QString normalizeTaskAgentName(const QString &text) {
    QString name = text.trimmed().toLower();
    name.replace(QChar(0x0451), QChar(0x0435));
    return collapseWhiteSpace(std::move(name));
}

QString normalizeTaskAgentImportHeader(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[_.\\-]+"));
    QString header = text.trimmed().toLower();
    header.replace(separators, QStringLiteral(" "));
    return collapseWhiteSpace(std::move(header));
}

ClientSupervisorTaskAgentImportMapping guessClientSupervisorTaskAgentImportMapping(
    const QStringList &headers) {
    static const std::array<QStringList, 4> aliases = {
        QStringList{"id", "id пользователя", "userid", "user id", "логин"},
        QStringList{"фио", "оператор", "агент", "менеджер", "имя", "name"},
        QStringList{"приоритет", "priority"},
        QStringList{"план", "plan"},
    };
    std::array<std::optional<int>, 4> chosen;
    for (std::size_t field = 0; field < aliases.size(); ++field) {
        for (int column = 0; column < headers.size(); ++column) {
            if (aliases[field].contains(normalizeTaskAgentImportHeader(headers[column]))) {
                chosen[field] = column;
                break;
            }
        }
    }
    return {.userIdColumn = chosen[0],
            .fullNameColumn = chosen[1],
            .priorityColumn = chosen[2],
            .planColumn = chosen[3]};
}

ClientSupervisorTaskAgentWorkbookInspection inspectClientSupervisorTaskAgentsWorksheet(
    const ClientSupervisorXlsxWorksheet &sheet) {
    return {.headers = sheet.headers(), .rowCount = static_cast<int>(sheet.rows().size())};
}

ClientSupervisorTaskAgentImportResult parseClientSupervisorTaskAgentsWorksheet(
    const ClientSupervisorXlsxWorksheet &sheet, const QList<Candidate> &candidates,
    const ClientSupervisorTaskAgentImportMapping &mapping) {
    ClientSupervisorTaskAgentImportResult result;
    result.errors = mapping.validateMapping(static_cast<int>(sheet.headers().size()));
    if (!result.errors.isEmpty()) return result;
    if (sheet.rows().isEmpty()) {
        result.errors.append(ImportError::of(Code::noData));
        return result;
    }

    QHash<QString, int> byId;
    QHash<QString, QList<int>> byName;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString idKey = canonicalId(candidates[i].userId);
        if (!byId.contains(idKey)) byId.insert(idKey, i);
        const QString nameKey = normalizeTaskAgentName(candidates[i].displayName);
        if (!nameKey.isEmpty()) byName[nameKey].append(i);
    }
    const auto resolve = [&](qint64 row, const std::optional<QString> &id,
                             const std::optional<QString> &name) -> Resolution {
        if (!id && !name) {
            return {.error = ImportError::of(
                        Code::missingIdentity, row,
                        mapping.userIdColumn ? mapping.userIdColumn : mapping.fullNameColumn)};
        }
        if (id) {
            const auto found = byId.constFind(canonicalId(*id));
            if (found != byId.cend()) return {.candidate = *found};
        }
        if (name) {
            const QList<int> named = byName.value(normalizeTaskAgentName(*name));
            if (named.size() == 1) return {.candidate = named.first()};
            if (named.size() > 1)
                return {.error =
                            ImportError::of(Code::ambiguousDisplayName, row, mapping.fullNameColumn, *name)};
            if (!id)
                return {.error =
                            ImportError::of(Code::unknownDisplayName, row, mapping.fullNameColumn, *name)};
        }
        return {.error = ImportError::of(Code::unknownUserId, row, mapping.userIdColumn, *id)};
    };

    QSet<QString> seen;
    for (const ClientSupervisorXlsxRow row : sheet.rows()) {
        const qint64 number = row.rowNumber();
        const std::optional<QString> id = cellText(row, mapping.userIdColumn);
        const std::optional<QString> name = cellText(row, mapping.fullNameColumn);
        const std::optional<QString> priorityText = cellText(row, mapping.priorityColumn);
        const std::optional<QString> planText = cellText(row, mapping.planColumn);
        if (!id && !name && !priorityText && !planText) continue;
        const Resolution resolution = resolve(number, id, name);
        if (resolution.error) {
            result.errors.append(*resolution.error);
            continue;
        }
        const QString key = canonicalId(candidates[resolution.candidate].userId);
        if (seen.contains(key)) {
            result.errors.append(
                id ? ImportError::of(Code::duplicateAgent, number, mapping.userIdColumn, *id)
                   : ImportError::of(Code::duplicateAgent, number, mapping.fullNameColumn, *name));
            continue;
        }
        const std::optional<int> priority =
            priorityText ? parseImportInteger(priorityText) : std::optional<int>(1);
        const std::optional<int> plan = planText ? parseImportInteger(planText) : std::optional<int>(0);
        if (!priority)
            result.errors.append(
                ImportError::of(Code::invalidPriority, number, mapping.priorityColumn, *priorityText));
        if (!plan)
            result.errors.append(ImportError::of(Code::invalidPlan, number, mapping.planColumn, *planText));
        if (!priority || !plan) continue;
        seen.insert(key);
        result.agentSettings.append(
            {key,
             SupervisorTaskAgentSettings{
                 .managed = false, .paused = false, .priority = *priority, .planSuccessfulCalls = *plan}});
    }
    if (result.agentSettings.isEmpty() && result.errors.isEmpty())
        result.errors.append(ImportError::of(Code::noData));
    return result;
}

async::Future<ClientSupervisorTaskAgentWorkbookInspection> inspectClientSupervisorTaskAgentsXlsx(
    const QByteArray &bytes) {
    const ClientSupervisorXlsxLimits limits;
    ensureXlsxFileSize(bytes, limits);
    // The worker reads its own copy, never the caller's buffer.
    QByteArray copy(bytes.constData(), bytes.size());
    return async::runInBackground([copy = std::move(copy), limits] {
        return inspectClientSupervisorTaskAgentsWorksheet(readClientSupervisorXlsx(copy, limits));
    });
}

async::Future<ClientSupervisorTaskAgentImportResult> parseClientSupervisorTaskAgentsXlsx(
    const QByteArray &bytes, const QList<Candidate> &candidates,
    const ClientSupervisorTaskAgentImportMapping &mapping) {
    const ClientSupervisorXlsxLimits limits;
    ensureXlsxFileSize(bytes, limits);
    QByteArray copy(bytes.constData(), bytes.size());
    QList<Candidate> ownCandidates(candidates.cbegin(), candidates.cend());
    ownCandidates.detach();
    return async::runInBackground(
        [copy = std::move(copy), ownCandidates = std::move(ownCandidates), mapping, limits] {
            return parseClientSupervisorTaskAgentsWorksheet(readClientSupervisorXlsx(copy, limits),
                                                            ownCandidates, mapping);
        });
}

}  // namespace vexo
