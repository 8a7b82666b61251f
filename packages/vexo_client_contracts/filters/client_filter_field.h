#pragma once

// The fields a filter schema lists, one kind per control of the filter panel: text, choice, date
// range and daily time range, and the one field type (ClientFilterField) a schema holds them as.
// Every kind has an id, a label, a required flag and a placement; the rest is its own.
//
//     ClientTextFilterField("phone", "Телефон", 14, {.pattern = R"(^\d{1,14}$)"});
//     ClientFilterChoiceField("queues", "Очереди", true, ClientFilterOptionSource::queues,
//                             {.minimumSelections = 1, .placement = ClientFilterPlacement::primary});
//     field.as<ClientTextFilterField>();   // the text field, or null for another kind
//
// A text field's pattern must match the whole trimmed text. It is compiled once, with `\d` and
// the other classes meaning ASCII characters only, as in ECMAScript (no Unicode properties).
//
// Some settings are kept as given and read by nothing here: the text field's `trimsText`, the
// range fields' `startRequired` and `endRequired` (validation asks for both bounds whatever they
// say) and the date field's `earliestDate`. Every schema sets the flags and no schema sets the
// bound. Immutable values, safe from any thread.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <variant>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_client_contracts/filters/client_filter_placement.h"

namespace vexo {

// What every field kind shares.
class ClientFilterFieldBase {
public:
    const QString &id() const { return id_; }
    const QString &label() const { return label_; }
    bool required() const { return required_; }
    ClientFilterPlacement placement() const { return placement_; }
    friend bool operator==(const ClientFilterFieldBase &, const ClientFilterFieldBase &) = default;

protected:
    ClientFilterFieldBase(QString id, QString label, bool required, ClientFilterPlacement placement)
        : id_(std::move(id)), label_(std::move(label)), required_(required), placement_(placement) {}

private:
    QString id_;
    QString label_;
    bool required_;
    ClientFilterPlacement placement_;
};

struct ClientTextFilterFieldSettings {
    std::optional<QString> pattern = {};
    ClientFilterPlacement placement = ClientFilterPlacement::advanced;
    bool required = false;
    bool trimsText = true;
};

class ClientTextFilterField : public ClientFilterFieldBase {
public:
    using Settings = ClientTextFilterFieldSettings;

    // ArgumentError naming "pattern" when the pattern is not a valid regular expression.
    ClientTextFilterField(QString id, QString label, int maximumLength, const Settings &settings = {});

    // In UTF-16 code units of the trimmed text.
    int maximumLength() const { return maximumLength_; }
    const std::optional<QString> &pattern() const { return pattern_; }
    bool trimsText() const { return trimsText_; }
    // True when the field has no pattern or the pattern matches the whole of the text.
    bool matchesPattern(const QString &trimmedText) const;

    friend bool operator==(const ClientTextFilterField &left, const ClientTextFilterField &right) {
        return static_cast<const ClientFilterFieldBase &>(left) == right &&
               left.maximumLength_ == right.maximumLength_ && left.pattern_ == right.pattern_ &&
               left.trimsText_ == right.trimsText_;
    }

private:
    int maximumLength_;
    std::optional<QString> pattern_;
    QRegularExpression wholeMatch_;
    bool trimsText_;
};

struct ClientFilterChoiceFieldSettings {
    QList<ClientFilterOption> options = {};
    std::optional<int> minimumSelections = {};
    ClientFilterPlacement placement = ClientFilterPlacement::advanced;
    bool required = false;
};

class ClientFilterChoiceField : public ClientFilterFieldBase {
public:
    using Settings = ClientFilterChoiceFieldSettings;

    // ArgumentError, checked in this order: "Static choice field <id> requires options.",
    // "Invalid selection cardinality for field <id>." (a negative minimum), "Single choice field <id>
    // accepts at most one value." (a minimum above 1 without `multiple`).
    ClientFilterChoiceField(QString id, QString label, bool multiple, ClientFilterOptionSource optionSource,
                            const Settings &settings = {});

    bool multiple() const { return multiple_; }
    ClientFilterOptionSource optionSource() const { return optionSource_; }
    const QList<ClientFilterOption> &options() const { return options_; }
    const std::optional<int> &minimumSelections() const { return minimumSelections_; }
    friend bool operator==(const ClientFilterChoiceField &, const ClientFilterChoiceField &) = default;

private:
    bool multiple_;
    ClientFilterOptionSource optionSource_;
    QList<ClientFilterOption> options_;
    std::optional<int> minimumSelections_;
};

struct ClientDateRangeFilterFieldSettings {
    ClientFilterPlacement placement = ClientFilterPlacement::advanced;
    bool required = false;
    bool startRequired = true;
    bool endRequired = true;
    std::optional<DateTime> earliestDate = {};
};

class ClientDateRangeFilterField : public ClientFilterFieldBase {
public:
    using Settings = ClientDateRangeFilterFieldSettings;

    // latestDate: the last day a bound may fall on (its calendar day as the value is read).
    ClientDateRangeFilterField(QString id, QString label, DateTime latestDate, const Settings &settings = {});

    bool startRequired() const { return startRequired_; }
    bool endRequired() const { return endRequired_; }
    const std::optional<DateTime> &earliestDate() const { return earliestDate_; }
    const DateTime &latestDate() const { return latestDate_; }
    // Local midnight at the start of the latest day: a bound after it is too late.
    DateTime latestMidnight() const;
    friend bool operator==(const ClientDateRangeFilterField &, const ClientDateRangeFilterField &) = default;

private:
    bool startRequired_;
    bool endRequired_;
    std::optional<DateTime> earliestDate_;
    DateTime latestDate_;
};

struct ClientDayTimeRangeFilterFieldSettings {
    ClientFilterPlacement placement = ClientFilterPlacement::advanced;
    bool required = false;
    bool startRequired = true;
    bool endRequired = true;
};

class ClientDayTimeRangeFilterField : public ClientFilterFieldBase {
public:
    using Settings = ClientDayTimeRangeFilterFieldSettings;

    ClientDayTimeRangeFilterField(QString id, QString label, bool allowEndOfDay,
                                  const Settings &settings = {});

    bool startRequired() const { return startRequired_; }
    bool endRequired() const { return endRequired_; }
    // Whether 24:00 is accepted as the end of the window.
    bool allowEndOfDay() const { return allowEndOfDay_; }
    friend bool operator==(const ClientDayTimeRangeFilterField &,
                           const ClientDayTimeRangeFilterField &) = default;

private:
    bool startRequired_;
    bool endRequired_;
    bool allowEndOfDay_;
};

// One field of any kind, as a schema holds it.
class ClientFilterField {
public:
    using Kind = std::variant<ClientTextFilterField, ClientFilterChoiceField, ClientDateRangeFilterField,
                              ClientDayTimeRangeFilterField>;

    // Implicit, so that any kind stands where a field is expected.
    template <class T>
    requires std::is_constructible_v<Kind, T &&> ClientFilterField(T &&field)
        : kind_(std::forward<T>(field)) {}  // NOLINT(google-explicit-constructor)

    const Kind &kind() const { return kind_; }
    template <class T>
    const T *as() const {
        return std::get_if<T>(&kind_);
    }

    const QString &id() const { return base().id(); }
    const QString &label() const { return base().label(); }
    bool required() const { return base().required(); }
    ClientFilterPlacement placement() const { return base().placement(); }

    friend bool operator==(const ClientFilterField &, const ClientFilterField &) = default;

private:
    const ClientFilterFieldBase &base() const {
        return std::visit(
            [](const ClientFilterFieldBase &field) -> const ClientFilterFieldBase & { return field; }, kind_);
    }

    Kind kind_;
};

}  // namespace vexo
