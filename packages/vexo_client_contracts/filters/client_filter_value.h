#pragma once

// The values a user enters in a filter form, one kind per field kind, and the one value type
// (ClientFilterValue) a form's data holds them as. Each kind says whether it is empty; an empty
// value counts as no value (a required field holding one reports "required").
//
//     ClientMultipleChoiceFilterValue({" a ", "", "a"}).values();   // {"a"}
//     ClientFilterValue value = ClientTextFilterValue("  ");          // value.isEmpty() is true
//     value.as<ClientTextFilterValue>();                              // the text value; as<...> of another
//     kind is null
//
// A date range's bounds are reduced to the local midnight of their calendar day (their day as the
// given moment is read, in UTC or local time), through DateTime::local. Immutable values, safe
// from any thread.

#include <QString>
#include <QStringList>
#include <compare>
#include <initializer_list>
#include <optional>
#include <variant>

#include "platform/time/date_time.h"

namespace vexo {

// Minutes since midnight, 0 to 1440; 1440 is 24:00, the end of the day.
class ClientTimeOfDayValue {
public:
    static constexpr int endOfDay = 1440;

    // RangeError naming "minutes" outside 0..1440.
    explicit ClientTimeOfDayValue(int minutes);

    int minutes() const { return minutes_; }
    int hour() const { return minutes_ / 60; }    // 24 for the end of the day
    int minute() const { return minutes_ % 60; }  // 0..59
    bool isEndOfDay() const { return minutes_ == endOfDay; }

    friend bool operator==(const ClientTimeOfDayValue &, const ClientTimeOfDayValue &) = default;
    friend auto operator<=>(const ClientTimeOfDayValue &, const ClientTimeOfDayValue &) = default;

private:
    int minutes_;
};

// Empty when the trimmed text is empty; the text itself is kept as entered.
class ClientTextFilterValue {
public:
    explicit ClientTextFilterValue(QString text) : text_(std::move(text)) {}
    const QString &text() const { return text_; }
    bool isEmpty() const;
    friend bool operator==(const ClientTextFilterValue &, const ClientTextFilterValue &) = default;

private:
    QString text_;
};

// Empty only when the value is the empty text: a value of spaces is a selection.
class ClientSingleChoiceFilterValue {
public:
    explicit ClientSingleChoiceFilterValue(QString value) : value_(std::move(value)) {}
    const QString &value() const { return value_; }
    bool isEmpty() const { return value_.isEmpty(); }
    friend bool operator==(const ClientSingleChoiceFilterValue &,
                           const ClientSingleChoiceFilterValue &) = default;

private:
    QString value_;
};

// A set of selections: each given text trimmed, blank ones dropped, each kept once in the order it
// first came. Two values are equal when they hold the same members in any order.
class ClientMultipleChoiceFilterValue {
public:
    explicit ClientMultipleChoiceFilterValue(const QStringList &values = {});
    ClientMultipleChoiceFilterValue(std::initializer_list<QString> values);

    const QStringList &values() const { return values_; }
    bool contains(const QString &value) const { return values_.contains(value); }
    qsizetype size() const { return values_.size(); }
    bool isEmpty() const { return values_.isEmpty(); }
    friend bool operator==(const ClientMultipleChoiceFilterValue &left,
                           const ClientMultipleChoiceFilterValue &right);

private:
    QStringList values_;
};

// Either bound may be absent; each present one is the local midnight of its calendar day. Empty
// when both are absent.
class ClientDateRangeFilterValue {
public:
    explicit ClientDateRangeFilterValue(std::optional<DateTime> start = {}, std::optional<DateTime> end = {});

    const std::optional<DateTime> &start() const { return start_; }
    const std::optional<DateTime> &end() const { return end_; }
    bool isEmpty() const { return !start_ && !end_; }
    friend bool operator==(const ClientDateRangeFilterValue &, const ClientDateRangeFilterValue &) = default;

private:
    std::optional<DateTime> start_;
    std::optional<DateTime> end_;
};

// A daily window; either bound may be absent. Empty when both are absent.
class ClientDayTimeRangeFilterValue {
public:
    explicit ClientDayTimeRangeFilterValue(std::optional<ClientTimeOfDayValue> from = {},
                                           std::optional<ClientTimeOfDayValue> to = {})
        : from_(from), to_(to) {}

    const std::optional<ClientTimeOfDayValue> &from() const { return from_; }
    const std::optional<ClientTimeOfDayValue> &to() const { return to_; }
    bool isEmpty() const { return !from_ && !to_; }
    friend bool operator==(const ClientDayTimeRangeFilterValue &,
                           const ClientDayTimeRangeFilterValue &) = default;

private:
    std::optional<ClientTimeOfDayValue> from_;
    std::optional<ClientTimeOfDayValue> to_;
};

// One value of any kind, as a form's data holds it.
class ClientFilterValue {
public:
    using Kind =
        std::variant<ClientTextFilterValue, ClientSingleChoiceFilterValue, ClientMultipleChoiceFilterValue,
                     ClientDateRangeFilterValue, ClientDayTimeRangeFilterValue>;

    // Implicit, so that any kind stands where a value is expected.
    template <class T>
    requires std::is_constructible_v<Kind, T &&> ClientFilterValue(T &&value)
        : kind_(std::forward<T>(value)) {}  // NOLINT(google-explicit-constructor)

    const Kind &kind() const { return kind_; }
    // The value as kind T, or null when it is of another kind.
    template <class T>
    const T *as() const {
        return std::get_if<T>(&kind_);
    }
    bool isEmpty() const;

    friend bool operator==(const ClientFilterValue &, const ClientFilterValue &) = default;

private:
    Kind kind_;
};

}  // namespace vexo
