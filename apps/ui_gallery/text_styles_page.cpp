#include <QFontInfo>
#include <QGridLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"

namespace vexo::gallery {

namespace {

QString weightName(QFont::Weight weight) {
    return weight == QFont::DemiBold ? QStringLiteral("semibold") : QStringLiteral("regular");
}

}  // namespace

std::vector<GallerySpecimen> textStyleSpecimens(const VexoThemeData &theme) {
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    const VexoTextStyle label = text.caption.withColor(theme.colorScheme().textMuted);
    const QString sample = QStringLiteral("Входящий вызов 09:41");
    const std::vector<std::pair<QString, const VexoTextStyle *>> styles{
        {QStringLiteral("display"), &text.display},     {QStringLiteral("titleLarge"), &text.titleLarge},
        {QStringLiteral("title"), &text.title},         {QStringLiteral("subtitle"), &text.subtitle},
        {QStringLiteral("bodyLarge"), &text.bodyLarge}, {QStringLiteral("bodyStrong"), &text.bodyStrong},
        {QStringLiteral("body"), &text.body},           {QStringLiteral("caption"), &text.caption},
    };

    auto *styleTable = new QWidget;
    auto *layout = new QGridLayout(styleTable);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(theme.spacing().xl);
    layout->setVerticalSpacing(theme.spacing().xs);
    int row = 0;
    for (const auto &[name, style] : styles) {
        const QString description =
            QStringLiteral("%1 · %2 px %3").arg(name).arg(style->pixelSize).arg(weightName(style->weight));
        layout->addWidget(new TextLine(description, label), row, 0, Qt::AlignVCenter);
        layout->addWidget(new TextLine(sample, *style), row, 1, Qt::AlignVCenter);
        ++row;
    }

    // Figures that must not jump, beside the platform's fixed-pitch font that some views name.
    auto *figures = new QWidget;
    auto *figureLayout = new QGridLayout(figures);
    figureLayout->setContentsMargins(0, 0, 0, 0);
    figureLayout->setHorizontalSpacing(theme.spacing().xl);
    figureLayout->setVerticalSpacing(theme.spacing().xs);
    const VexoTextStyle monospace = vexoMonospaceTextStyle(text.bodyLarge);
    VexoTextStyle fixedPitch = text.bodyLarge;
    // The family the platform resolves its fixed-pitch font to, as a reader would name it.
    fixedPitch.family = QFontInfo(vexoFixedPitchFont()).family();
    figureLayout->addWidget(new TextLine(QStringLiteral("monospace · ") + vexoMonospaceFamily(), label), 0,
                            0);
    figureLayout->addWidget(new TextLine(QStringLiteral("00:12:59  1 234 567  0123456789"), monospace), 0, 1);
    figureLayout->addWidget(new TextLine(QStringLiteral("fixed pitch · ") + *fixedPitch.family, label), 1, 0);
    figureLayout->addWidget(new TextLine(QStringLiteral("00:12:59  1 234 567  0123456789"), fixedPitch), 1,
                            1);

    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("styles"), specimenFrame(theme, styleTable)});
    specimens.push_back({QStringLiteral("figures"), specimenFrame(theme, figures)});
    return specimens;
}

}  // namespace vexo::gallery
