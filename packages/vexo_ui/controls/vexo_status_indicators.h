#pragma once

// The small marks that draw a status. VexoOperatorStatusIndicator is the round status icon of an
// operator: a disc in the status colour, white with the blocked glyph on it for `blocked`, with a
// white call glyph for `onCall`. VexoLayeredStatusIndicator is the two-colour mark of the user
// status button (a 16 px disc with a 10 px one centred on it); VexoStatusDot the plain 12 px dot of
// presence. Each reads its colours at paint time, so it follows the theme around it.
//
//     auto *mark = new VexoOperatorStatusIndicator({.status = OperatorWorkStatus::onCall, .size = 16,
//                                                   .withTooltip = true});
//     auto *dot = new VexoStatusDot({.color = colors.statusAvailable, .tooltip = "В сети"});

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_ui/controls/vexo_status_indicator_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoOperatorStatusIndicator : public QWidget {
    Q_OBJECT
public:
    struct Props {
        OperatorWorkStatus status = OperatorWorkStatus::unknown;
        qreal size = 16;
        bool withTooltip = false;  // the status label as tooltip
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoOperatorStatusIndicator(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyProps();

    Props props_;
    VexoStatusIndicatorStyle style_;
    VexoThemeCache theme_{this};
};

// Keyed "vexo-user-status-layered-indicator"; its inner disc is a child keyed
// "vexo-user-status-layered-indicator-inner".
class VexoLayeredStatusIndicator : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QColor outerColor;
        QColor innerColor;
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoLayeredStatusIndicator(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    QWidget *inner() const { return inner_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Inner;

    Props props_;
    VexoStatusIndicatorStyle style_;
    QWidget *inner_ = nullptr;
};

class VexoStatusDot : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<QColor> color = {};  // none: nothing is drawn
        QString tooltip = {};
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoStatusDot(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
    VexoStatusIndicatorStyle style_;
};

}  // namespace vexo
