#pragma once

// Text styles: a size in logical pixels, a weight and a colour, in the platform's UI family unless a
// style names another. vexoMonospaceTextStyle() is for figures that must not jump (timers, counters,
// totals): the bundled Source Code Pro, with the extra line height split evenly above and below.
// vexoFixedPitchFont() is the platform's fixed-pitch font, which some views ask for by that name.
//
//     const VexoTextStyle timer = vexoMonospaceTextStyle(theme.toolkitTheme().typography.body);
//     painter.setFont(timer.font());
//     painter.setPen(timer.color);

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace vexo {

enum class VexoLeadingDistribution { proportional, even };

struct VexoTextStyle {
    int pixelSize = 13;
    QFont::Weight weight = QFont::Normal;
    QColor color = {};
    std::optional<QString> family = std::nullopt;  // none: the platform's UI family
    VexoLeadingDistribution leadingDistribution = VexoLeadingDistribution::proportional;

    QFont font() const;
    VexoTextStyle withColor(QColor next) const {
        VexoTextStyle copy = *this;
        copy.color = next;
        return copy;
    }
    friend bool operator==(const VexoTextStyle &, const VexoTextStyle &) = default;
};

// The family under which the bundled Source Code Pro is registered (on first use, from the kit's
// resources).
QString vexoMonospaceFamily();
VexoTextStyle vexoMonospaceTextStyle(const VexoTextStyle &style);
QFont vexoFixedPitchFont();

}  // namespace vexo
