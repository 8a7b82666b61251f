#pragma once

// A short text of the supervisor views painted in at most a few lines (as many as its height
// holds), the last one elided, vertically centred; its size hint is the text on one line.
//
//     auto *title = new ClientSupervisorTextBlock({.text = "Агенты", .size = 12, .weight = QFont::DemiBold});

#include <QFont>
#include <QList>
#include <QStaticText>
#include <QWidget>
#include <optional>

#include "vexo_ui/foundation/vexo_color_scheme.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class ClientSupervisorTextBlock : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text = {};
        int size = 12;
        QFont::Weight weight = QFont::Normal;
        QColor VexoColorScheme::*color = &VexoColorScheme::textPrimary;
        int maxLines = 1;
        Qt::Alignment alignment = Qt::AlignLeft;  // mirrored in right-to-left layout
        QString key = {};
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit ClientSupervisorTextBlock(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QFont textFont() const;
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines {
        QString text;
        QFont font;
        int width = -1;
        int maxLines = 0;
        QList<QStaticText> lines;
    };

    Props props_;
    VexoThemeCache theme_{this};
    Lines lines_;
};

}  // namespace vexo
