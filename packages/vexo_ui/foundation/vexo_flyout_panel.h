#pragma once

// VexoFlyoutPanel: the raised panel every picker flyout is drawn as: `surface` fill, a 1 px `border`
// line, corner radius 6, the theme's medium shadow, an inner margin of 8; an optional title in the
// toolkit's body strong style above the content. The width, when given, is fixed; the height follows
// the content up to maxHeight.
//
//     auto *panel = new VexoFlyoutPanel({.title = "Период", .content = calendar, .width = 320,
//                                        .key = "vexo-filter-date-flyout"});

#include <QWidget>
#include <optional>

#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QVBoxLayout;

namespace vexo {

struct VexoFlyoutPanelStyle {
    int radius = 6;
    int borderWidth = 1;
    int padding = 8;
    int titleGap = 8;  // between the title and the content
};

class VexoFlyoutPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};          // empty: no title
        QWidget *content = nullptr;  // the panel takes it as a child
        std::optional<int> width = {};
        std::optional<int> maxHeight = {};
        QString key = {};
    };

    explicit VexoFlyoutPanel(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    QLabel *titleLabel() const { return title_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    Props props_;
    VexoFlyoutPanelStyle style_;
    VexoThemeCache theme_{this};
    QLabel *title_ = nullptr;
    class VexoShadowEffect *shadow_ = nullptr;
};

}  // namespace vexo
