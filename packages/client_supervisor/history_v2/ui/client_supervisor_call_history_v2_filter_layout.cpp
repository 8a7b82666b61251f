#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_filter_layout.h"

#include <algorithm>

#include "client_supervisor/ui/client_supervisor_text_block.h"

namespace vexo {

namespace {

constexpr int formControls = 9;
constexpr int controlsPerRow = 3;

}  // namespace

ClientSupervisorCallHistoryV2FilterLayout::ClientSupervisorCallHistoryV2FilterLayout(
    const QList<QWidget *> &fields, const QList<QWidget *> &buttons, QWidget *parent)
    : QWidget(parent), fields_(fields), buttons_(buttons) {
    setObjectName(QStringLiteral("client-supervisor-call-history-filter-layout"));
    for (QWidget *widget : fields_) widget->setParent(this);
    for (QWidget *widget : buttons_) widget->setParent(this);
    if (fields_.size() == formControls) {
        sourcesTitle_ =
            new ClientSupervisorTextBlock({.text = QStringLiteral("Источники"),
                                           .size = style_.headerSize,
                                           .weight = style_.headerWeight,
                                           .key = QStringLiteral("client-supervisor-call-history-sources")},
                                          this);
        sourcesHint_ = new ClientSupervisorTextBlock(
            {.text = QStringLiteral("Любой из выбранных источников"),
             .size = style_.hintSize,
             .color = &VexoColorScheme::textSecondary,
             .key = QStringLiteral("client-supervisor-call-history-sources-hint")},
            this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

VexoFilterPanel::LayoutBuilder ClientSupervisorCallHistoryV2FilterLayout::builder() {
    return [](QWidget *panel, const QList<QWidget *> &fields, const QList<QWidget *> &buttons) -> QWidget * {
        return new ClientSupervisorCallHistoryV2FilterLayout(fields, buttons, panel);
    };
}

int ClientSupervisorCallHistoryV2FilterLayout::columnsFor(int width) {
    const ClientSupervisorCallHistoryV2FilterLayoutStyle style;
    const int columns = (width + style.columnGap) / (style.minColumnWidth + style.columnGap);
    return std::clamp(columns, 1, style.maxColumns);
}

int ClientSupervisorCallHistoryV2FilterLayout::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize ClientSupervisorCallHistoryV2FilterLayout::sizeHint() const {
    const int width = controlsPerRow * style_.minColumnWidth + (controlsPerRow - 1) * style_.columnGap;
    return {width, arrange(width, false)};
}

QSize ClientSupervisorCallHistoryV2FilterLayout::minimumSizeHint() const {
    // The height at any width comes from heightForWidth(); the least of them is that of the widest
    // arrangement. The height at the current width would hold a scroll area that sizes the form
    // by its minimum (QScrollArea with widgetResizable) at a stale, often one-column, height.
    return {0, sizeHint().height()};
}

void ClientSupervisorCallHistoryV2FilterLayout::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

int ClientSupervisorCallHistoryV2FilterLayout::flow(const QList<QWidget *> &widgets, int top, int width,
                                                    bool apply) const {
    int x = 0;
    int y = top;
    int line = 0;
    for (QWidget *widget : widgets) {
        const QSize size = widget->sizeHint();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + style_.lineGap;
            line = 0;
        }
        if (apply) widget->setGeometry(x, y, std::min(size.width(), width), size.height());
        x += size.width() + style_.lineGap;
        line = std::max(line, size.height());
    }
    return y + line;
}

int ClientSupervisorCallHistoryV2FilterLayout::arrange(int width, bool apply) const {
    width = std::max(width, 1);
    if (fields_.size() != formControls) return flow(fields_ + buttons_, 0, width, apply);

    const int columns = columnsFor(width);
    const int controlWidth = std::max(1, (width - style_.columnGap * (columns - 1)) / columns);
    int y = 0;
    for (int row = 0; row < formControls / controlsPerRow; ++row) {
        if (row == formControls / controlsPerRow - 1) {
            if (apply) {
                const int titleWidth = sourcesTitle_->sizeHint().width();
                sourcesTitle_->setGeometry(0, y, titleWidth, style_.headerHeight);
                const int hintLeft = titleWidth + style_.headerGap;
                sourcesHint_->setGeometry(hintLeft, y, std::max(0, width - hintLeft), style_.headerHeight);
            }
            y += style_.headerHeight + style_.lineGap;
        }
        int line = 0;
        for (int i = 0; i < controlsPerRow; ++i) {
            QWidget *control = fields_[row * controlsPerRow + i];
            const int column = i % columns;
            if (i > 0 && column == 0) {
                y += line + style_.lineGap;
                line = 0;
            }
            const int height = control->sizeHint().height();
            if (apply)
                control->setGeometry(column * (controlWidth + style_.columnGap), y, controlWidth, height);
            line = std::max(line, height);
        }
        y += line + style_.rowGap;
    }
    int buttonsHeight = 0;
    int right = width;
    for (auto it = buttons_.crbegin(); it != buttons_.crend(); ++it) {
        const QSize size = (*it)->sizeHint();
        right -= size.width();
        if (apply) (*it)->setGeometry(std::max(0, right), y, size.width(), size.height());
        right -= style_.buttonGap;
        buttonsHeight = std::max(buttonsHeight, size.height());
    }
    return y + buttonsHeight;
}

}  // namespace vexo
