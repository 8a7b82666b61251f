#include "vexo_operator_hotkeys/application/operator_hotkey_platform_bridge.h"

#include "vexo_operator_hotkeys/domain/wire_name_table.h"

namespace vexo {

namespace {

constexpr detail::WireNameTable<OperatorHotkeySource, 2> sources{{
    {OperatorHotkeySource::global, u"global"},
    {OperatorHotkeySource::focused, u"focused"},
}};

}  // namespace

QString wireName(OperatorHotkeySource source) {
    return detail::wireNameIn(sources, source);
}

template <>
std::optional<OperatorHotkeySource> parseWireName(const QString &name) {
    return detail::valueIn(sources, name);
}

}  // namespace vexo
