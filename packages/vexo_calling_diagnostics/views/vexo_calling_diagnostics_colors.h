#pragma once

// The diagnostics views' colours come from the scheme of the theme around them. The views are
// built before they are placed into the window, so a colour read at construction would be the
// default theme's: followSchemeColor() sets the palette roles now and again whenever the widget is
// shown or its theme changes, so that it takes the colours of the scope it ends up in. The text roles
// include ButtonText: a label inside a button draws with its parent's foreground role.
//
//     followSchemeColor(hint, &VexoColorScheme::textMuted);
//     followSchemeColor(panel, &VexoColorScheme::surface, {QPalette::Window});

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <initializer_list>

#include "vexo_ui/foundation/vexo_color_scheme.h"

namespace vexo {

using VexoSchemeColor = QColor VexoColorScheme::*;

// The colour of the theme around `widget` now.
QColor schemeColor(const QWidget *widget, VexoSchemeColor color);

void followSchemeColor(QWidget *widget, VexoSchemeColor color,
                       std::initializer_list<QPalette::ColorRole> roles = {
                           QPalette::WindowText, QPalette::Text, QPalette::ButtonText});

}  // namespace vexo
