#include "client_supervisor/outbound_campaigns/files/outbound_customer_import.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/async/background.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "platform/time/civil_calendar.h"

namespace vexo {
namespace {

using Code = ClientSupervisorOutboundCustomerImportErrorCode;

struct CodeText {
    Code code;
    const char *name;
    const char *message;
};

constexpr std::array codeTexts = {
    CodeText{Code::noData, "noData", "В файле нет данных для импорта"},
    CodeText{Code::missingCustomerIdMapping, "missingCustomerIdMapping",
             "Выберите столбец идентификатора абонента"},
    CodeText{Code::missingPhoneMapping, "missingPhoneMapping", "Выберите столбец телефона"},
    CodeText{Code::duplicateMappingColumn, "duplicateMappingColumn",
             "Для полей нужно выбрать разные столбцы"},
    CodeText{Code::mappingColumnOutOfRange, "mappingColumnOutOfRange",
             "Выбранный столбец отсутствует в файле"},
    CodeText{Code::missingCustomerId, "missingCustomerId", "Идентификатор абонента обязателен"},
    CodeText{Code::invalidCustomerId, "invalidCustomerId",
             "Идентификатор должен содержать 2–64 латинских буквы, цифры, _ или -"},
    CodeText{Code::duplicateCustomerId, "duplicateCustomerId", "Идентификатор абонента повторяется в файле"},
    CodeText{Code::missingPhone, "missingPhone", "Номер телефона обязателен"},
    CodeText{Code::invalidPhone, "invalidPhone",
             "Каждый телефон должен содержать 11–18 цифр и необязательный +. Разделяйте номера запятыми без "
             "пустых элементов."},
    CodeText{Code::invalidCreated, "invalidCreated", "Не удалось распознать дату и время инициализации"},
    CodeText{Code::invalidStarted, "invalidStarted", "Не удалось распознать время начала обзвона"},
};

// Anchored at both ends (\A…\z): "$" alone would also match before a final line feed. Digits are
// ASCII only.
QRegularExpression anchored(const char *pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// [A-Za-z0-9_-]{2,64}, the whole text.
bool isCustomerId(QStringView id) {
    if (id.size() < 2 || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return isAsciiDigit(u) || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' ||
               u == u'-';
    });
}

// \+?[0-9]{11,18}, the whole text.
bool isPhone(QStringView phone) {
    if (!phone.isEmpty() && phone.front() == u'+') phone = phone.sliced(1);
    if (phone.size() < 11 || phone.size() > 18) return false;
    return std::all_of(phone.begin(), phone.end(), [](QChar c) { return isAsciiDigit(c.unicode()); });
}

const QRegularExpression &russianDateTimePattern() {
    thread_local static const QRegularExpression pattern = anchored(
        "([0-9]{1,2})[./]([0-9]{1,2})[./]([0-9]{4})(?:[ T]([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?");
    return pattern;
}

const QRegularExpression &isoDateTimePattern() {
    thread_local static const QRegularExpression pattern = anchored(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]{1,6})?)?"
        "(Z|[+-][0-9]{2}:[0-9]{2})?)?");
    return pattern;
}

int capturedInt(const QRegularExpressionMatch &match, int group) {
    const QString text = match.captured(group);
    return text.isEmpty() ? 0 : text.toInt();
}

constexpr double maxExactInteger = 9007199254740991.0;

// The 1900 system's serials end before 10000-01-01.
constexpr double serialLimit = 2958466.0;

struct WorkbookDecodeRequest {
    QByteArray bytes;
    ClientSupervisorOutboundFileLimits limits;
};

struct WorkbookImportRequest {
    QByteArray bytes;
    ClientSupervisorOutboundCustomerImportMapping mapping;
    ClientSupervisorOutboundFileLimits limits;
};

// A number as a spreadsheet stores it ("45292.5", "7.9001234567E10", an optional sign), read in the
// C locale; none for any other text. QString::toDouble accepts the same and costs far more.
std::optional<double> readNumber(QStringView text) {
    char buffer[64];
    qsizetype length = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F || length == qsizetype(sizeof buffer)) return std::nullopt;
        buffer[length++] = char(c.unicode());
    }
    const char *begin = buffer;
    const char *end = buffer + length;
    if (begin != end && *begin == '+') ++begin;
    if (begin == end || *begin == '+' || (*begin == '-' && begin + 1 != end && begin[1] == '+')) {
        return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

constexpr qint64 microsPerSecond = 1'000'000;
constexpr qint64 secondsPerDay = 86'400;
constexpr qint64 microsPerDay = secondsPerDay * microsPerSecond;

using calendar::daysFromCivil;
using calendar::floorDiv;

// Wall-clock fields of microseconds counted from 1970-01-01 00:00.
struct WallFields {
    int year, month, day, hour, minute, second, millisecond, microsecond;
};

WallFields wallFields(qint64 wall) {
    const qint64 days = floorDiv(wall, microsPerDay);
    const qint64 inDay = wall - days * microsPerDay;
    const calendar::Civil date = calendar::civilFromDays(days);
    const qint64 seconds = inDay / microsPerSecond;
    const qint64 fraction = inDay % microsPerSecond;
    return {int(date.year),
            date.month,
            date.day,
            int(seconds / 3600),
            int(seconds / 60 % 60),
            int(seconds % 60),
            int(fraction / 1000),
            int(fraction % 1000)};
}

// The local reading of wall-clock times for one import. DateTime::local() asks the zone four times
// per value, and the value is asked once more to read it back; most rows of a sheet fall on a few
// days, so the zone is asked twice per calendar day instead. A day whose offset at the start of the
// day before and at the end of the day after is the same has that offset throughout: the zone
// database changes an offset and back no sooner than four days apart (the closest pair, Freetown's
// of 1939, is 344400 s; the yearly rules keep summer time for months). Every local value of such a
// day is its wall time minus that offset, which is what local() gives there and reads back
// unchanged. Any other day is read through local() and checked as before.
class LocalTimeReader {
public:
    // The local value of the wall time, or none when it reads back as another (a skipped time).
    std::optional<DateTime> read(qint64 wall) {
        const qint64 day = floorDiv(wall, microsPerDay);
        if (day != lastDay_) {
            lastDay_ = day;
            const auto found = offsets_.constFind(day);
            lastOffset_ = found != offsets_.cend() ? *found : offsets_.insert(day, steadyOffset(day)).value();
        }
        if (lastOffset_) return DateTime::fromMicrosecondsSinceEpoch(wall - *lastOffset_, false);
        const WallFields f = wallFields(wall);
        const DateTime value =
            DateTime::local(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond);
        if (value.microsecondsSinceEpoch() + value.timeZoneOffset().count() != wall) return std::nullopt;
        return value;
    }

private:
    static std::optional<qint64> steadyOffset(qint64 day) {
        const auto offsetAt = [](qint64 seconds) {
            return DateTime::fromMicrosecondsSinceEpoch(seconds * microsPerSecond).timeZoneOffset();
        };
        const Duration before = offsetAt((day - 1) * secondsPerDay);
        const Duration after = offsetAt((day + 2) * secondsPerDay - 1);
        if (before != after || std::chrono::abs(before) >= std::chrono::days(1)) return std::nullopt;
        return before.count();
    }

    QHash<qint64, std::optional<qint64>> offsets_;
    qint64 lastDay_ = std::numeric_limits<qint64>::min();
    std::optional<qint64> lastOffset_;
};

QByteArray privateCopy(const QByteArray &bytes) {
    return QByteArray(bytes.constData(), bytes.size());
}

// UTC fields are plain calendar arithmetic and read back as they were given. A local time reads
// back as given when its instant plus its zone offset is the same wall-clock time in UTC.
std::optional<DateTime> validatedDateTime(int year, int month, int day, int hour, int minute, int second,
                                          bool utc, int millisecond, int microsecond, LocalTimeReader &zone) {
    static constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = monthDays[std::size_t(month - 1)] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > length || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || millisecond < 0 || millisecond > 999 || microsecond < 0 || microsecond > 999) {
        return std::nullopt;
    }
    const qint64 wall = daysFromCivil(year, month, day) * microsPerDay +
                        ((hour * 60LL + minute) * 60 + second) * microsPerSecond + millisecond * 1000LL +
                        microsecond;
    if (utc) return DateTime::fromMicrosecondsSinceEpoch(wall, true);
    return zone.read(wall);
}

std::optional<DateTime> parseImportDateTime(const QString &text, LocalTimeReader &zone) {
    const QRegularExpressionMatch russian = russianDateTimePattern().match(text);
    if (russian.hasMatch()) {
        return validatedDateTime(capturedInt(russian, 3), capturedInt(russian, 2), capturedInt(russian, 1),
                                 capturedInt(russian, 4), capturedInt(russian, 5), capturedInt(russian, 6),
                                 false, 0, 0, zone);
    }
    const QRegularExpressionMatch iso = isoDateTimePattern().match(text);
    if (!iso.hasMatch()) return std::nullopt;
    DateTime parsed;
    try {
        parsed = DateTime::parse(text);
    } catch (const Error &) {
        return std::nullopt;
    }
    if (!validatedDateTime(capturedInt(iso, 1), capturedInt(iso, 2), capturedInt(iso, 3), capturedInt(iso, 4),
                           capturedInt(iso, 5), capturedInt(iso, 6), parsed.isUtc(), 0, 0, zone)) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<DateTime> excelSerialDateTime(QStringView text, bool date1904, LocalTimeReader &zone) {
    const std::optional<double> number = readNumber(text);
    if (!number || !std::isfinite(*number) || *number < 0 || *number >= serialLimit) return std::nullopt;
    const double value = *number;
    const double whole = std::floor(value);
    auto days = qint64(whole);
    if (!date1904 && days >= 60) --days;  // the 1900 system counts a 29 February 1900 that never was
    static const qint64 origin1900 = daysFromCivil(1899, 12, 31);
    static const qint64 origin1904 = daysFromCivil(1904, 1, 1);
    // std::round rounds halves away from zero. The sum is the wall-clock time, read as UTC.
    const auto micros = qint64(std::round((value - whole) * 86400000000.0));
    const qint64 wall = ((date1904 ? origin1904 : origin1900) + days) * microsPerDay + micros;
    static const qint64 end = daysFromCivil(10000, 1, 1) * microsPerDay;
    if (wall >= end) return std::nullopt;
    return zone.read(wall);
}

std::optional<DateTime> cellDateTime(const WorksheetRow &row, std::optional<int> column, bool date1904,
                                     LocalTimeReader &zone, bool &invalid) {
    invalid = false;
    if (!column) return std::nullopt;
    const auto cell = row.cellView(*column);
    if (!cell) return std::nullopt;
    const QStringView text = trimmedView(cell->first);
    if (text.isEmpty()) return std::nullopt;
    std::optional<DateTime> value = cell->second == WorksheetCellKind::number
                                        ? excelSerialDateTime(text, date1904, zone)
                                        : parseImportDateTime(text.toString(), zone);
    invalid = !value;
    return value;
}

ClientSupervisorOutboundCustomerImportPreview previewOf(
    const ImportAccumulator &errors, qsizetype totalRows, qsizetype invalidRows,
    QList<ClientSupervisorOutboundCustomerImportRow> rows = {}) {
    ClientSupervisorOutboundCustomerImportPreview preview;
    preview.rows = std::move(rows);
    preview.errors = errors.errors();
    preview.totalRows = totalRows;
    preview.invalidRowCount = invalidRows;
    preview.errorsTruncated = errors.truncated();
    return preview;
}

}  // namespace

QString wireName(ClientSupervisorOutboundCustomerImportErrorCode code) {
    for (const CodeText &entry : codeTexts) {
        if (entry.code == code) return QString::fromLatin1(entry.name);
    }
    return {};
}

QString importErrorMessage(ClientSupervisorOutboundCustomerImportErrorCode code) {
    for (const CodeText &entry : codeTexts) {
        if (entry.code == code) return QString::fromUtf8(entry.message);
    }
    return {};
}

void ImportAccumulator::add(ClientSupervisorOutboundCustomerImportErrorCode code, qint64 rowNumber,
                            std::optional<int> column) {
    if (rowNumber > 1) rejectedRows_.insert(rowNumber);
    if (errors_.size() >= limits_.maxListedErrors) {
        truncated_ = true;
        return;
    }
    errors_.append({code, importErrorMessage(code), rowNumber, column});
}

QList<ClientSupervisorOutboundCustomerImportError> validateCustomerImportMapping(
    const ClientSupervisorOutboundCustomerImportMapping &mapping, qsizetype headerCount) {
    QList<ClientSupervisorOutboundCustomerImportError> errors;
    const auto add = [&](Code code, std::optional<int> column = std::nullopt) {
        errors.append({code, importErrorMessage(code), 1, column});
    };
    if (!mapping.customerIdColumn) add(Code::missingCustomerIdMapping);
    if (!mapping.phoneColumn) add(Code::missingPhoneMapping);
    QList<int> distinct;
    bool duplicate = false;
    for (const std::optional<int> &column :
         {mapping.customerIdColumn, mapping.phoneColumn, mapping.nameColumn, mapping.commentColumn,
          mapping.createdColumn, mapping.startedColumn}) {
        if (!column) continue;
        if (distinct.contains(*column)) {
            duplicate = true;
        } else {
            distinct.append(*column);
        }
    }
    if (duplicate) add(Code::duplicateMappingColumn);
    for (const int column : distinct) {
        if (column < 0 || column >= headerCount) add(Code::mappingColumnOutOfRange, column);
    }
    return errors;
}

std::optional<QString> mappedCellText(const WorksheetRow &row, std::optional<int> column) {
    if (!column) return std::nullopt;
    const auto cell = row.cellView(*column);
    if (!cell) return std::nullopt;
    const QStringView text = trimmedView(cell->first);
    if (text.isEmpty()) return std::nullopt;
    if (cell->second == WorksheetCellKind::number) {
        const std::optional<double> value = readNumber(text);
        if (value && std::isfinite(*value) && *value == std::trunc(*value) &&
            std::fabs(*value) <= maxExactInteger) {
            return QString::number(qint64(*value));
        }
    }
    return text.toString();
}

std::optional<QStringList> parseCustomerPhones(const QString &text) {
    QStringList phones;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = text.indexOf(u',', start);
        const QStringView part = QStringView(text).sliced(start, (comma < 0 ? text.size() : comma) - start);
        // A part that begins and ends with "+" or a digit has nothing to trim.
        const auto kept = [](QChar c) { return c == u'+' || isAsciiDigit(c.unicode()); };
        const bool bare = !part.isEmpty() && kept(part.front()) && kept(part.back());
        const QString trimmed = bare ? QString() : text::trim(part.toString());
        const QStringView phone = bare ? part : QStringView(trimmed);
        if (!isPhone(phone)) return std::nullopt;
        if (!std::any_of(phones.cbegin(), phones.cend(), [&](const QString &p) { return p == phone; })) {
            phones.append(phone.toString());
        }
        if (comma < 0) break;
        start = comma + 1;
    }
    return phones;
}

std::optional<DateTime> validatedDateTime(int year, int month, int day, int hour, int minute, int second,
                                          bool utc, int millisecond, int microsecond) {
    LocalTimeReader zone;
    return validatedDateTime(year, month, day, hour, minute, second, utc, millisecond, microsecond, zone);
}

std::optional<DateTime> parseImportDateTime(const QString &text) {
    LocalTimeReader zone;
    return parseImportDateTime(text, zone);
}

std::optional<DateTime> excelSerialDateTime(const QString &text, bool date1904) {
    LocalTimeReader zone;
    return excelSerialDateTime(text, date1904, zone);
}

ClientSupervisorOutboundCustomerWorkbookInspection inspectOutboundCustomerWorkbook(
    QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits) {
    const WorksheetData sheet = readOutboundCustomerWorkbook(bytes, limits);
    return {sheet.headers(), sheet.rowCount()};
}

ClientSupervisorOutboundCustomerImportPreview parseOutboundCustomerWorkbook(
    QByteArrayView bytes, const ClientSupervisorOutboundCustomerImportMapping &mapping,
    const ClientSupervisorOutboundFileLimits &limits) {
    const WorksheetData sheet = readOutboundCustomerWorkbook(bytes, limits);
    ImportAccumulator errors(limits);
    const qsizetype rowCount = sheet.rowCount();

    const QList<ClientSupervisorOutboundCustomerImportError> mappingErrors =
        validateCustomerImportMapping(mapping, sheet.headers().size());
    if (!mappingErrors.isEmpty()) {
        for (const auto &error : mappingErrors) errors.add(error.code, error.rowNumber, error.column);
        return previewOf(errors, rowCount, rowCount);
    }
    if (rowCount == 0) {
        errors.add(Code::noData, 1);
        return previewOf(errors, 0, 0);
    }

    // Ids are counted first, so that every row of a repeated id is rejected, the first one too.
    QHash<QString, int> idCounts;
    idCounts.reserve(rowCount);
    for (qsizetype i = 0; i < rowCount; ++i) {
        if (const auto id = mappedCellText(sheet.row(i), mapping.customerIdColumn)) ++idCounts[*id];
    }
    LocalTimeReader zone;

    QList<ClientSupervisorOutboundCustomerImportRow> accepted;
    accepted.reserve(rowCount);
    for (qsizetype i = 0; i < rowCount; ++i) {
        const WorksheetRow row = sheet.row(i);
        const qint64 number = row.rowNumber();
        bool rejected = false;
        const auto fail = [&](Code code, std::optional<int> column) {
            errors.add(code, number, column);
            rejected = true;
        };

        std::optional<QString> id = mappedCellText(row, mapping.customerIdColumn);
        if (!id) {
            fail(Code::missingCustomerId, mapping.customerIdColumn);
        } else {
            if (!isCustomerId(*id)) fail(Code::invalidCustomerId, mapping.customerIdColumn);
            // The accepted row keeps the counted copy of its id, so an id is held once.
            const auto counted = idCounts.constFind(*id);
            if (counted.value() > 1) fail(Code::duplicateCustomerId, mapping.customerIdColumn);
            id = counted.key();
        }

        const std::optional<QString> phonesText = mappedCellText(row, mapping.phoneColumn);
        std::optional<QStringList> phones;
        if (!phonesText) {
            fail(Code::missingPhone, mapping.phoneColumn);
        } else if (!(phones = parseCustomerPhones(*phonesText))) {
            fail(Code::invalidPhone, mapping.phoneColumn);
        }

        bool invalid = false;
        const std::optional<DateTime> created =
            cellDateTime(row, mapping.createdColumn, sheet.date1904(), zone, invalid);
        if (invalid) fail(Code::invalidCreated, mapping.createdColumn);
        const std::optional<DateTime> started =
            cellDateTime(row, mapping.startedColumn, sheet.date1904(), zone, invalid);
        if (invalid) fail(Code::invalidStarted, mapping.startedColumn);

        if (rejected) continue;
        ClientSupervisorOutboundCustomerImportRow customer;
        customer.customerId = *id;
        customer.phone = phones->first();
        customer.otherPhones = phones->mid(1);
        customer.name = mappedCellText(row, mapping.nameColumn);
        customer.comment = mappedCellText(row, mapping.commentColumn);
        customer.created = created;
        customer.started = started;
        accepted.append(std::move(customer));
    }
    return previewOf(errors, rowCount, errors.rejectedRowCount(), std::move(accepted));
}

async::Future<ClientSupervisorOutboundCustomerWorkbookInspection>
inspectClientSupervisorOutboundCustomersXlsx(const VexoLocalFile &file) {
    ensureOutboundWorkbookSize(file.bytes());
    WorkbookDecodeRequest request{privateCopy(file.bytes()), ClientSupervisorOutboundFileLimits{}};
    return async::runInBackground([request = std::move(request)] {
        return inspectOutboundCustomerWorkbook(request.bytes, request.limits);
    });
}

async::Future<ClientSupervisorOutboundCustomerImportPreview> parseClientSupervisorOutboundCustomersXlsx(
    const VexoLocalFile &file, const ClientSupervisorOutboundCustomerImportMapping &mapping) {
    ensureOutboundWorkbookSize(file.bytes());
    WorkbookImportRequest request{privateCopy(file.bytes()), mapping, ClientSupervisorOutboundFileLimits{}};
    return async::runInBackground([request = std::move(request)] {
        return parseOutboundCustomerWorkbook(request.bytes, request.mapping, request.limits);
    });
}

}  // namespace vexo
