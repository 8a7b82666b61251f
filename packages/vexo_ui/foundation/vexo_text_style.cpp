#include "vexo_ui/foundation/vexo_text_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

static void initVexoUiFonts() {
    Q_INIT_RESOURCE(vexo_ui_fonts);
}

namespace vexo {

QFont VexoTextStyle::font() const {
    QFont result = QGuiApplication::font();
    if (family) result.setFamilies({*family});
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QString vexoMonospaceFamily() {
    static const QString family = [] {
        initVexoUiFonts();
        QString registered;
        for (const char *file :
             {":/vexo_ui/fonts/SourceCodePro-Regular.ttf", ":/vexo_ui/fonts/SourceCodePro-Semibold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (registered.isEmpty() && !families.isEmpty()) registered = families.first();
        }
        // The resource is part of this library, so a miss is a broken build; the fixed-pitch font
        // still keeps figures from jumping.
        return registered.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                                    : registered;
    }();
    return family;
}

VexoTextStyle vexoMonospaceTextStyle(const VexoTextStyle &style) {
    VexoTextStyle copy = style;
    copy.family = vexoMonospaceFamily();
    copy.leadingDistribution = VexoLeadingDistribution::even;
    return copy;
}

QFont vexoFixedPitchFont() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace vexo
