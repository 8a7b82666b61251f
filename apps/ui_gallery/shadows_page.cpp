#include <QPainter>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo::gallery {

namespace {

// A card of the surface colour with rounded corners and its token's name, casting the shadow.
class Card : public QWidget {
public:
    Card(const QString &name, const VexoThemeData &theme, int radius) : theme_(theme), radius_(radius) {
        setFixedSize(theme.controlSizes().sidePanelWidth / 2, theme.spacing().xxxl * 2);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(theme.spacing().sm, theme.spacing().sm, theme.spacing().sm,
                                   theme.spacing().sm);
        layout->addWidget(new TextLine(name, theme.toolkitTheme().typography().bodyStrong));
        layout->addStretch();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme_.colorScheme().surface);
        painter.drawRoundedRect(rect(), radius_, radius_);
    }

private:
    const VexoThemeData &theme_;
    int radius_;
};

GallerySpecimen specimen(const QString &name, const VexoShadowList &layers, int radius,
                         const VexoThemeData &theme) {
    auto *card = new Card(name, theme, radius);
    auto *effect = new VexoShadowEffect(card);
    effect->setShadow(layers, radius);
    card->setGraphicsEffect(effect);
    // Room for the shadow: it reaches farthest below, where the offset carries it.
    const int side = theme.spacing().xxxl + theme.spacing().xs;
    const QMargins padding(side, theme.spacing().xxl, side, theme.spacing().xxxl * 2 + theme.spacing().md);
    return {name, specimenFrame(theme, card, padding)};
}

}  // namespace

std::vector<GallerySpecimen> shadowSpecimens(const VexoThemeData &theme) {
    const VexoShadows &shadows = theme.shadows();
    const VexoRadii &radii = theme.radii();
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(specimen(QStringLiteral("low"), shadows.low, radii.control, theme));
    specimens.push_back(specimen(QStringLiteral("medium"), shadows.medium, radii.medium, theme));
    specimens.push_back(specimen(QStringLiteral("high"), shadows.high, radii.large, theme));
    specimens.push_back(specimen(QStringLiteral("focus_ring"), shadows.focusRing, radii.control, theme));
    return specimens;
}

}  // namespace vexo::gallery
