#include "vexo_client_contracts/filters/client_filter_value.h"

#include <QSet>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

std::optional<DateTime> localMidnightOf(const std::optional<DateTime> &moment) {
    if (!moment) return std::nullopt;
    return DateTime::local(moment->year(), moment->month(), moment->day());
}

}  // namespace

ClientTimeOfDayValue::ClientTimeOfDayValue(int minutes) : minutes_(minutes) {
    if (minutes < 0 || minutes > endOfDay)
        throw RangeError::range(minutes, 0, endOfDay, QStringLiteral("minutes"));
}

bool ClientTextFilterValue::isEmpty() const {
    return text::trim(text_).isEmpty();
}

ClientMultipleChoiceFilterValue::ClientMultipleChoiceFilterValue(const QStringList &values) {
    // A user picker may hand over thousands of ids: the seen set keeps this linear.
    QSet<QString> seen;
    for (const QString &value : values) {
        QString trimmed = text::trim(value);
        if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
        seen.insert(trimmed);
        values_.append(std::move(trimmed));
    }
}

ClientMultipleChoiceFilterValue::ClientMultipleChoiceFilterValue(std::initializer_list<QString> values)
    : ClientMultipleChoiceFilterValue(QStringList(values)) {}

bool operator==(const ClientMultipleChoiceFilterValue &left, const ClientMultipleChoiceFilterValue &right) {
    if (left.values_.size() != right.values_.size()) return false;
    return QSet<QString>(left.values_.begin(), left.values_.end()) ==
           QSet<QString>(right.values_.begin(), right.values_.end());
}

ClientDateRangeFilterValue::ClientDateRangeFilterValue(std::optional<DateTime> start,
                                                       std::optional<DateTime> end)
    : start_(localMidnightOf(start)), end_(localMidnightOf(end)) {}

bool ClientFilterValue::isEmpty() const {
    return std::visit([](const auto &value) { return value.isEmpty(); }, kind_);
}

}  // namespace vexo
