#include "client_supervisor/call_limits/client_supervisor_call_limits_import.h"

#include <QHash>
#include <QSet>
#include <array>
#include <utility>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/files/import_integer.h"
#include "platform/async/background.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

using ImportError = ClientSupervisorCallLimitsImportError;

const std::array<QString, 6> idNames = {u"id"_s,     u"id пользователя"_s, u"user id"_s,
                                        u"userid"_s, u"user_id"_s,         u"логин"_s};
const std::array<QString, 5> nameNames = {u"фио"_s, u"оператор"_s, u"агент"_s, u"имя"_s, u"name"_s};
const std::array<QString, 3> limitNames = {u"лимит"_s, u"limit"_s, u"лимит звонков"_s};

template <std::size_t N>
std::optional<int> firstNamed(const QHash<QString, int> &columns, const std::array<QString, N> &names) {
    for (const QString &name : names)
        if (const auto found = columns.constFind(name); found != columns.cend()) return *found;
    return std::nullopt;
}

// A worker's own bytes: a deep copy, never a view into the caller's buffer.
QByteArray privateCopy(const QByteArray &bytes) {
    return QByteArray(bytes.constData(), bytes.size());
}

QList<ImportError> mappingErrors(const ClientSupervisorCallLimitsImportMapping &mapping,
                                 qsizetype headerCount) {
    QList<ImportError> errors;
    if (!mapping.userIdColumn && !mapping.fullNameColumn)
        errors.append({u"Выберите столбец ID или ФИО оператора"_s, 1, std::nullopt});
    if (!mapping.limitColumn) errors.append({u"Выберите столбец лимита"_s, 1, std::nullopt});
    QSet<int> seen;
    bool shared = false;
    bool missing = false;
    for (const auto &column : {mapping.userIdColumn, mapping.fullNameColumn, mapping.limitColumn}) {
        if (!column) continue;
        if (seen.contains(*column)) shared = true;
        seen.insert(*column);
        if (*column < 0 || *column >= headerCount) missing = true;
    }
    if (shared) errors.append({u"Для полей нужно выбрать разные столбцы"_s, 1, std::nullopt});
    if (missing) errors.append({u"Выбранный столбец отсутствует в файле"_s, 1, std::nullopt});
    return errors;
}

std::optional<QString> cellText(const ClientSupervisorXlsxRow &row, std::optional<int> column) {
    if (!column) return std::nullopt;
    const std::optional<QString> cell = row.cell(*column);
    if (!cell) return std::nullopt;
    QString text = text::trim(*cell);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

QString normalizeClientSupervisorCallLimitsName(const QString &text) {
    const QString lower = text::trim(text).toLower();
    QString normal;
    normal.reserve(lower.size());
    bool blank = false;
    for (const QChar c : lower) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank) normal.append(u' ');
        blank = false;
        normal.append(c == u'ё' ? u'е' : c);
    }
    return normal;
}

ClientSupervisorCallLimitsImportMapping ClientSupervisorCallLimitsImportMapping::guess(
    const QStringList &headers) {
    QHash<QString, int> columns;
    for (int i = 0; i < headers.size(); ++i) {
        const QString normal = normalizeClientSupervisorCallLimitsName(headers[i]);
        if (!columns.contains(normal)) columns.insert(normal, i);
    }
    return {.userIdColumn = firstNamed(columns, idNames),
            .fullNameColumn = firstNamed(columns, nameNames),
            .limitColumn = firstNamed(columns, limitNames)};
}

QMap<QString, std::optional<qint64>> ClientSupervisorCallLimitsImportResult::limitMap() const {
    QMap<QString, std::optional<qint64>> map;
    for (const Entry &entry : limits_) map.insert(entry.key, entry.limit);
    return map;
}

ClientSupervisorCallLimitsWorkbookInspection inspectClientSupervisorCallLimitsWorkbook(QByteArrayView bytes) {
    const ClientSupervisorXlsxWorksheet sheet = readClientSupervisorXlsx(bytes);
    return {.headers = sheet.headers(), .rowCount = sheet.rows().size()};
}

ClientSupervisorCallLimitsImportResult parseClientSupervisorCallLimitsWorkbook(
    QByteArrayView bytes, const QList<ClientSupervisorCallLimitsImportCandidate> &candidates,
    const ClientSupervisorCallLimitsImportMapping &mapping) {
    const ClientSupervisorXlsxWorksheet sheet = readClientSupervisorXlsx(bytes);
    if (QList<ImportError> errors = mappingErrors(mapping, sheet.headers().size()); !errors.isEmpty())
        return {{}, std::move(errors)};

    // Id key -> the distinct trimmed spellings of it; name key -> the id keys named so.
    QHash<QString, QSet<QString>> spellings;
    QHash<QString, QSet<QString>> idsByName;
    for (const auto &candidate : candidates) {
        const QString key = canonicalId(candidate.userId);
        if (key.isEmpty()) continue;
        spellings[key].insert(text::trim(candidate.userId));
        const QString name = normalizeClientSupervisorCallLimitsName(candidate.displayName);
        if (!name.isEmpty()) idsByName[name].insert(key);
    }

    QList<ClientSupervisorCallLimitsImportResult::Entry> limits;
    QList<ImportError> errors;
    QSet<QString> resolved;
    for (const ClientSupervisorXlsxRow row : sheet.rows()) {
        const qint64 number = row.rowNumber();
        const std::optional<QString> id = cellText(row, mapping.userIdColumn);
        const std::optional<QString> name = cellText(row, mapping.fullNameColumn);
        const std::optional<QString> limitText = cellText(row, mapping.limitColumn);
        if (!id && !name && !limitText) continue;

        QString key;
        if (id) {
            key = canonicalId(*id);
            const auto found = spellings.constFind(key);
            if (found == spellings.cend()) {
                errors.append(
                    {u"Оператор с таким ID не найден среди доступных"_s, number, mapping.userIdColumn});
                continue;
            }
            if (found->size() != 1) {
                errors.append({u"ID оператора неоднозначен"_s, number, mapping.userIdColumn});
                continue;
            }
        } else if (name) {
            const auto found = idsByName.constFind(normalizeClientSupervisorCallLimitsName(*name));
            if (found == idsByName.cend()) {
                errors.append(
                    {u"Оператор с таким ФИО не найден среди доступных"_s, number, mapping.fullNameColumn});
                continue;
            }
            if (found->size() != 1 || spellings.value(*found->cbegin()).size() != 1) {
                errors.append(
                    {u"Найдено несколько операторов с таким ФИО"_s, number, mapping.fullNameColumn});
                continue;
            }
            key = *found->cbegin();
        } else {
            errors.append({u"В строке не указан ID или ФИО оператора"_s, number, std::nullopt});
            continue;
        }

        if (resolved.contains(key)) {
            errors.append({u"Оператор повторяется в файле"_s, number,
                           id ? mapping.userIdColumn : mapping.fullNameColumn});
            continue;
        }
        resolved.insert(key);

        std::optional<qint64> limit;
        if (limitText) {
            const std::optional<int> value = parseImportInteger(limitText);
            if (!value) {
                errors.append({u"Лимит должен быть целым числом от 0 до 2147483647 или пустым"_s, number,
                               mapping.limitColumn});
                continue;
            }
            limit = *value;
        }
        limits.append({key, limit});
    }
    if (limits.isEmpty() && errors.isEmpty())
        errors.append({u"В файле нет данных для импорта"_s, 1, std::nullopt});
    return {std::move(limits), std::move(errors)};
}

async::Future<ClientSupervisorCallLimitsWorkbookInspection> inspectClientSupervisorCallLimitsXlsx(
    const QByteArray &bytes) {
    ensureXlsxFileSize(bytes);
    return async::runInBackground(
        [bytes = privateCopy(bytes)] { return inspectClientSupervisorCallLimitsWorkbook(bytes); });
}

async::Future<ClientSupervisorCallLimitsImportResult> parseClientSupervisorCallLimitsXlsx(
    const QByteArray &bytes, const QList<ClientSupervisorCallLimitsImportCandidate> &candidates,
    const ClientSupervisorCallLimitsImportMapping &mapping) {
    ensureXlsxFileSize(bytes);
    // The candidates' texts are copied too, so that the worker shares nothing with the page.
    QList<ClientSupervisorCallLimitsImportCandidate> copies;
    copies.reserve(candidates.size());
    for (const auto &candidate : candidates)
        copies.append({QString(candidate.userId.constData(), candidate.userId.size()),
                       QString(candidate.displayName.constData(), candidate.displayName.size())});
    return async::runInBackground([bytes = privateCopy(bytes), candidates = std::move(copies), mapping] {
        return parseClientSupervisorCallLimitsWorkbook(bytes, candidates, mapping);
    });
}

}  // namespace vexo
