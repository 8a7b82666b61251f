#pragma once

// VexoInfoBar: a dismissible notice across the width of a page: a severity glyph, the title and the
// content, on the severity's soft colour, with a close button over its top-end corner.
//
//     auto *limit = new VexoInfoBar({.title = "Достигнут лимит ответа: 5000 записей",
//                                    .content = "Для более точной выборки уточните период или операторов.",
//                                    .severity = VexoInfoBarSeverity::warning,
//                                    .onClose = [this] { hideLimitNotice(); }});

#include <QString>
#include <QWidget>
#include <functional>

#include "vexo_ui/controls/vexo_frame_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class VexoCloseButton;

enum class VexoInfoBarSeverity { information, warning, error, success };

class VexoInfoBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};
        QString content = {};
        QWidget *titleWidget = nullptr;    // instead of the title text; the bar takes it as a child
        QWidget *contentWidget = nullptr;  // instead of the content text; the bar takes it as a child
        VexoInfoBarSeverity severity = VexoInfoBarSeverity::information;
        std::function<void()> onClose = {};
        QString key = {};
    };

    explicit VexoInfoBar(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoCloseButton *closeButton() const { return close_; }
    QColor fillColor() const;
    QColor glyphColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Parts {
        QRect glyph;
        QRect title;
        QRect content;
        int height;
    };
    Parts layoutFor(int width) const;
    void applyProps(const Props *previous);
    void applyTheme();
    void place();
    QWidget *titlePart() const;
    QWidget *contentPart() const;

    Props props_;
    VexoInfoBarStyle style_;
    VexoThemeCache theme_{this};
    QLabel *titleLabel_;
    QLabel *contentLabel_;
    VexoCloseButton *close_;
};

}  // namespace vexo
