#pragma once

// VexoFilterPageHeader: the 34 px line above a search page's filter panel: the page title (one line,
// cut with an ellipsis), the time of the last update ("Обновлено: 05.03.2025 в 09:07", in local
// time, at most 55 % of the width) and the chevron button that shows or hides the panel. The toggle
// is drawn in `accent` while the owner asks for attention to filters the collapsed panel hides.
//
//     auto *header = new VexoFilterPageHeader({.title = "История звонков", .updatedAt = loadedAt,
//                                              .filterVisible = shown,
//                                              .onToggleFilter = [this] { toggleFilter(); }});

#include <QWidget>
#include <functional>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_ui/filters/vexo_filter_panel_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoIconButton;

// "Обновлено: " and the local day and time of `at`, "01.02.2025 в 09:05".
QString vexoFilterUpdatedText(const DateTime &at);

class VexoFilterPageHeader : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};
        std::optional<DateTime> updatedAt = {};
        bool filterVisible = false;
        std::function<void()> onToggleFilter = {};
        bool highlightToggle = false;
        QString titleKey = {};
        QString toggleKey = {};
    };

    explicit VexoFilterPageHeader(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The title, the update text (hidden without a time) and the toggle, as laid out.
    QWidget *titleText() const;
    QWidget *updatedText() const;
    VexoIconButton *toggle() const { return toggle_; }
    // The texts as they are drawn now, cut to their width.
    QString shownTitle() const;
    QString shownUpdated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Text;
    void apply();
    void arrange();

    Props props_;
    VexoFilterPanelStyle style_;
    VexoThemeCache theme_{this};
    Text *title_ = nullptr;
    Text *updated_ = nullptr;
    VexoIconButton *toggle_ = nullptr;
};

}  // namespace vexo
