#pragma once

// VexoGlyph: one of the kit's glyphs as a widget of its own, for rows built from widgets (menu
// entries, button leading parts). Without a colour it takes the theme's textPrimary.
//
//     auto *icon = new VexoGlyph({.glyph = VexoIcon::signOut, .size = 14});

#include <QColor>
#include <QWidget>
#include <optional>

#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoGlyph : public QWidget {
    Q_OBJECT
public:
    struct Props {
        char16_t glyph = VexoIcon::close;
        int size = 16;
        std::optional<QColor> color = {};
        QString key = {};
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoGlyph(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    QSize sizeHint() const override { return {props_.size, props_.size}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
