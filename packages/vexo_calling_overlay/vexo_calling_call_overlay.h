#pragma once

// The content of the call overlay for the calls of the calling view: a pulsing or still icon, the
// party, secondary lines and the call's buttons, in one layout per kind. Data of any other kind
// gives an empty view.
//   - PulsingOverlayIcon: a filled circle with the glyph; while pulsing, a ring behind it grows and
//     fades out over 1.4 s, again and again; turning pulsing off stops the ring where it starts.
//   - OverlayText: a centred text in a few lines, the last one elided.
//
//     auto *content = new VexoCallingCallOverlay(snapshot.data);

#include <QWidget>
#include <memory>

#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_calling_overlay/vexo_call_overlay_style.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class PulsingOverlayIcon : public QWidget {
    Q_OBJECT
public:
    struct Props {
        char16_t glyph = 0;
        QColor foreground = {};
        QColor background = {};
        bool pulsing = false;
    };

    explicit PulsingOverlayIcon(Props props, QWidget *parent = nullptr);
    ~PulsingOverlayIcon() override;
    void setProps(Props props);
    const Props &props() const { return props_; }
    // Where the ring is in its cycle, 0..1; 0 while not pulsing.
    double pulse() const;

    QSize sizeHint() const override { return {style_.box, style_.box}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
    VexoCallOverlayStyle style_;
    std::unique_ptr<VexoAnimation> ring_;
};

class OverlayText : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text = {};
        VexoTextStyle style = {};
        int maxLines = 1;
        QString key = {};
    };

    explicit OverlayText(Props props, QWidget *parent = nullptr);
    const QString &text() const { return props_.text; }
    QStringList lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
};

class VexoCallingCallOverlay : public QWidget {
    Q_OBJECT
public:
    explicit VexoCallingCallOverlay(std::shared_ptr<const VexoCallOverlayData> data,
                                    QWidget *parent = nullptr);

    // False for data of a kind this view does not draw.
    bool isKnown() const { return known_; }

protected:
    bool event(QEvent *event) override;

private:
    void build();

    std::shared_ptr<const VexoCallOverlayData> data_;
    VexoCallOverlayStyle style_;
    VexoThemeCache theme_{this};
    bool known_ = false;
};

}  // namespace vexo
