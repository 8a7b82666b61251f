#include "vexo_client_contracts/filters/client_filter_option.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

QString nonBlank(const QString &text, const char *name) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(name));
    return trimmed;
}

std::optional<QString> presentOrNone(const QString &text) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace

ClientFilterOptionGroup::ClientFilterOptionGroup(const QString &id, const QString &label)
    : id_(nonBlank(id, "id")), label_(presentOrNone(label).value_or(id_)) {}

ClientFilterOption::ClientFilterOption(const QString &label, const QString &value, const Extras &extras)
    : value_(nonBlank(value, "value")),
      label_(presentOrNone(label).value_or(value_)),
      groupLabel_(presentOrNone(extras.groupLabel)),
      searchText_(presentOrNone(extras.searchText)),
      groupPath_(extras.groupPath) {}

}  // namespace vexo
