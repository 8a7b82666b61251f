#include "vexo_ui/controls/vexo_operator_status_catalog.h"

#include <array>

#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

struct Entry {
    const char *label;
    QColor VexoColorScheme::*slot;
    char16_t icon;
};

// In the declaration order of OperatorWorkStatus.
const std::array<Entry, 8> &entries() {
    static const std::array<Entry, 8> table{{
        {"Статус неизвестен", &VexoColorScheme::statusOffline, VexoIcon::statusUnknown},
        {"Готов", &VexoColorScheme::statusAvailable, VexoIcon::statusAvailable},
        {"Обработка", &VexoColorScheme::statusPostProcessing, VexoIcon::statusPostProcessing},
        {"Перерыв", &VexoColorScheme::statusBreak, VexoIcon::statusBreak},
        {"Занят", &VexoColorScheme::statusDoNotDisturb, VexoIcon::statusDoNotDisturb},
        {"Блокировка", &VexoColorScheme::statusBlocked, VexoIcon::statusBlocked},
        {"Офлайн", &VexoColorScheme::statusOffline, VexoIcon::statusUnknown},
        {"Вызов", &VexoColorScheme::statusOnCall, VexoIcon::call},
    }};
    return table;
}

const Entry &entryOf(OperatorWorkStatus status) {
    return entries().at(static_cast<std::size_t>(status));
}

}  // namespace

QString VexoOperatorStatusCatalog::labelOf(OperatorWorkStatus status) {
    return QString::fromUtf8(entryOf(status).label);
}

QColor VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus status, const VexoThemeData &theme) {
    return theme.colorScheme().*entryOf(status).slot;
}

char16_t VexoOperatorStatusCatalog::iconOf(OperatorWorkStatus status) {
    return entryOf(status).icon;
}

VexoOperatorStatusPresentation VexoOperatorStatusCatalog::presentationOf(OperatorWorkStatus status,
                                                                         const VexoThemeData &theme) {
    return {labelOf(status), colorOf(status, theme), iconOf(status)};
}

VexoUserStatusOption VexoOperatorStatusCatalog::userStatusOption(OperatorWorkStatus status,
                                                                 const VexoThemeData &theme) {
    const VexoOperatorStatusPresentation presentation = presentationOf(status, theme);
    const std::string_view name =
        ClientEnumNames<OperatorWorkStatus>::values.at(static_cast<std::size_t>(status));
    return {.name = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
            .label = presentation.label,
            .color = presentation.color,
            .icon = presentation.icon,
            .indicatorBuilder = [status](qreal size, QWidget *parent) -> QWidget * {
                return new VexoOperatorStatusIndicator({.status = status, .size = size, .withTooltip = false},
                                                       parent);
            }};
}

std::vector<VexoUserStatusOption> VexoOperatorStatusCatalog::manualStatusOptions(const VexoThemeData &theme) {
    std::vector<VexoUserStatusOption> options;
    for (const OperatorManualStatus manual :
         {OperatorManualStatus::available, OperatorManualStatus::onBreak, OperatorManualStatus::notDisturb}) {
        options.push_back(userStatusOption(operatorWorkStatusOf(manual), theme));
    }
    return options;
}

}  // namespace vexo
