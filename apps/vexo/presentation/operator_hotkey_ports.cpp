#include "apps/vexo/presentation/operator_hotkey_ports.h"

namespace vexo {

OperatorHotkeyHostToken nextOperatorHotkeyHostToken() {
    static OperatorHotkeyHostToken last = 0;
    return ++last;
}

}  // namespace vexo
