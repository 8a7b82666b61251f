#include "vexo_client_contracts/filters/client_filter_field.h"

#include "platform/errors/errors.h"

namespace vexo {

ClientTextFilterField::ClientTextFilterField(QString id, QString label, int maximumLength,
                                             const Settings &settings)
    : ClientFilterFieldBase(std::move(id), std::move(label), settings.required, settings.placement),
      maximumLength_(maximumLength),
      pattern_(settings.pattern),
      trimsText_(settings.trimsText) {
    if (!pattern_) return;
    // Without UseUnicodePropertiesOption, \d, \w and \s stay ASCII classes, as in ECMAScript.
    wholeMatch_ = QRegularExpression(QRegularExpression::anchoredPattern(*pattern_));
    if (!wholeMatch_.isValid()) {
        throw ArgumentError(QStringLiteral("Invalid regular expression: ") + wholeMatch_.errorString(),
                            QStringLiteral("pattern"));
    }
    wholeMatch_.optimize();
}

bool ClientTextFilterField::matchesPattern(const QString &trimmedText) const {
    if (!pattern_) return true;
    return wholeMatch_.match(trimmedText).hasMatch();
}

ClientFilterChoiceField::ClientFilterChoiceField(QString id, QString label, bool multiple,
                                                 ClientFilterOptionSource optionSource,
                                                 const Settings &settings)
    : ClientFilterFieldBase(std::move(id), std::move(label), settings.required, settings.placement),
      multiple_(multiple),
      optionSource_(optionSource),
      options_(settings.options),
      minimumSelections_(settings.minimumSelections) {
    if (optionSource_ == ClientFilterOptionSource::staticValues && options_.isEmpty()) {
        throw ArgumentError(QStringLiteral("Static choice field %1 requires options.").arg(this->id()));
    }
    if (minimumSelections_ && *minimumSelections_ < 0) {
        throw ArgumentError(QStringLiteral("Invalid selection cardinality for field %1.").arg(this->id()));
    }
    if (!multiple_ && minimumSelections_ && *minimumSelections_ > 1) {
        throw ArgumentError(
            QStringLiteral("Single choice field %1 accepts at most one value.").arg(this->id()));
    }
}

ClientDateRangeFilterField::ClientDateRangeFilterField(QString id, QString label, DateTime latestDate,
                                                       const Settings &settings)
    : ClientFilterFieldBase(std::move(id), std::move(label), settings.required, settings.placement),
      startRequired_(settings.startRequired),
      endRequired_(settings.endRequired),
      earliestDate_(settings.earliestDate),
      latestDate_(latestDate) {}

DateTime ClientDateRangeFilterField::latestMidnight() const {
    return DateTime::local(latestDate_.year(), latestDate_.month(), latestDate_.day());
}

ClientDayTimeRangeFilterField::ClientDayTimeRangeFilterField(QString id, QString label, bool allowEndOfDay,
                                                             const Settings &settings)
    : ClientFilterFieldBase(std::move(id), std::move(label), settings.required, settings.placement),
      startRequired_(settings.startRequired),
      endRequired_(settings.endRequired),
      allowEndOfDay_(allowEndOfDay) {}

}  // namespace vexo
