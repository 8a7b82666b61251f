#pragma once

// The strip under the supervisor's results with one card per stage of the picked call's chain,
// oldest first, the picked stage filled. A card picks its stage; the close button hides the strip
// and drops the selection. The cards lie in a sideways list that builds only the cards in view; when
// they do not fit, the strip grows to make room for its scrollbar below them.
//
//     auto *panel = new VexoCallHistoryChainPanel({.items = items, .selectedId = "12",
//                                                  .onSelectStage = [this](const QString &id) { pick(id); },
//                                                  .onClose = [this] { clearChain(); },
//                                                  .hint = hint});

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/async/lifetime.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"
#include "vexo_ui/history/vexo_call_history_v2_details_style.h"
#include "vexo_ui/table/vexo_scroll_bar.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoCloseButton;

struct VexoCallHistoryChainItem {
    QString id;
    QString title;
    QString subtitle;
    std::optional<QString> tooltip;
    friend bool operator==(const VexoCallHistoryChainItem &, const VexoCallHistoryChainItem &) = default;
};

// The card of one stage: "time · stage", "A → B", and the parent call when the record names one.
VexoCallHistoryChainItem vexoCallHistoryChainItem(const VexoCallHistoryV2Row &row);

class VexoCallHistoryChainPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<VexoCallHistoryChainItem> items = {};
        QString selectedId = {};
        std::function<void(const QString &id)> onSelectStage = {};
        std::function<void()> onClose = {};
        QString hint = {};
    };

    explicit VexoCallHistoryChainPanel(Props props, QWidget *parent = nullptr);
    ~VexoCallHistoryChainPanel() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // True when the cards do not fit in `width`.
    bool overflowsAt(int width) const;
    VexoScrollController &controller() { return controller_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class List;

    void relayout();
    void syncCards();

    Props props_;
    VexoCallHistoryChainPanelStyle style_;
    VexoScrollBarStyle barStyle_;
    VexoThemeCache theme_{this};
    VexoScrollController controller_;
    List *list_;
    VexoScrollBar *bar_;
    VexoCloseButton *close_;
    std::map<int, QAbstractButton *> cards_;  // by index, the cards in view
    async::Lifetime lifetime_;
};

}  // namespace vexo
