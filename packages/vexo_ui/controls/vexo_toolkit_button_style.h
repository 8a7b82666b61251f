#pragma once

// The numbers of the toolkit's standard button that are not theme tokens.

namespace vexo {

struct VexoToolkitButtonStyle {
    int radius = 4;
    int borderWidth = 1;
};

}  // namespace vexo
