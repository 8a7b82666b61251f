#include "vexo_ui/history/vexo_call_history_chain_panel.h"

#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/table/vexo_data_table_text_cell.h"

namespace vexo {

namespace {

// One stage: a flat button, filled with surface when it is the picked stage.
class ChainCard : public QAbstractButton {
public:
    ChainCard(const VexoCallHistoryChainItem &item, bool selected, std::function<void()> onPressed,
              const VexoCallHistoryChainPanelStyle &style, const VexoColorScheme &colors, QWidget *parent)
        : QAbstractButton(parent), selected_(selected), style_(style), colors_(colors) {
        setObjectName(QStringLiteral("vexo-history-chain-stage-") + item.id);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        if (item.tooltip) setToolTip(*item.tooltip);
        setAccessibleName(item.title + QStringLiteral(", ") + item.subtitle);
        title_ = new VexoDataTableTextCell(
            {.text = item.title,
             .style = VexoTextStyle{.pixelSize = style.titleSize, .color = colors.accent}},
            this);
        subtitle_ = new VexoDataTableTextCell(
            {.text = item.subtitle,
             .style = VexoTextStyle{.pixelSize = style.subtitleSize, .color = colors.textSecondary}},
            this);
        for (QWidget *line : {static_cast<QWidget *>(title_), static_cast<QWidget *>(subtitle_)})
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::clicked, this,
                [callback = std::move(onPressed)] { invokeCallback(callback); });
    }

    bool isSelected() const { return selected_; }
    QColor fill() const {
        if (selected_) return colors_.surface;
        return underMouse() ? colors_.surfaceHover : VexoCallHistoryChainPanelStyle::idleCardColor();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        painter.drawRoundedRect(QRectF(rect()), style_.cardRadius, style_.cardRadius);
    }
    void resizeEvent(QResizeEvent *) override {
        // Both lines left-aligned and, together, centred vertically.
        const int inner = std::max(0, width() - 2 * style_.cardPadding);
        const int titleHeight = lineHeight(title_, inner);
        const int subtitleHeight = lineHeight(subtitle_, inner);
        const int top = std::max(0, (height() - titleHeight - style_.lineGap - subtitleHeight) / 2);
        title_->setGeometry(style_.cardPadding, top, inner, titleHeight);
        subtitle_->setGeometry(style_.cardPadding, top + titleHeight + style_.lineGap, inner, subtitleHeight);
    }
    void enterEvent(QEnterEvent *event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    static int lineHeight(const VexoDataTableTextCell *cell, int width) {
        const QFontMetrics metrics(cell->textStyle().font());
        const int lines = cell->naturalWidth() > width ? 2 : 1;
        return metrics.height() * lines;
    }

    bool selected_;
    VexoCallHistoryChainPanelStyle style_;
    VexoColorScheme colors_;
    VexoDataTableTextCell *title_;
    VexoDataTableTextCell *subtitle_;
};

}  // namespace

VexoCallHistoryChainItem vexoCallHistoryChainItem(const VexoCallHistoryV2Row &row) {
    const QString &parent = row.record().parentCallId();
    return {.id = row.recordId(),
            .title = row.timeLabel() + QStringLiteral(" · ") + row.stageLabel(),
            .subtitle = row.partyAName() + QStringLiteral(" → ") + row.partyBName(),
            .tooltip = parent.isEmpty()
                           ? std::nullopt
                           : std::optional<QString>(QStringLiteral("Родительский звонок: ") + parent)};
}

// The sideways list's viewport: the wheel scrolls it.
class VexoCallHistoryChainPanel::List : public QWidget {
public:
    List(VexoScrollController *controller, QWidget *parent) : QWidget(parent), controller_(controller) {
        setObjectName(QStringLiteral("vexo-history-chain-scroll"));
    }

protected:
    void wheelEvent(QWheelEvent *event) override {
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        const int along = pixels.isNull() ? (angle.x() != 0 ? angle.x() : angle.y()) / 2
                                          : (pixels.x() != 0 ? pixels.x() : pixels.y());
        controller_->scrollBy(-along);
        event->accept();
    }

private:
    VexoScrollController *controller_;
};

VexoCallHistoryChainPanel::VexoCallHistoryChainPanel(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      list_(new List(&controller_, this)),
      bar_(new VexoScrollBar({.orientation = Qt::Horizontal,
                              .controller = &controller_,
                              .key = QStringLiteral("vexo-history-chain-scrollbar")},
                             this)),
      close_(new VexoCloseButton({.onPressed = [this] { invokeCallback(props_.onClose); },
                                  .tooltip = QStringLiteral("Скрыть цепочку и снять выделение"),
                                  .key = QStringLiteral("vexo-history-chain-close")},
                                 this)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    controller_.attach(this, [] {});
    controller_.changes().listen(lifetime_, [this](const VexoScrollPosition &) { syncCards(); });
    setProps(props_);
}

VexoCallHistoryChainPanel::~VexoCallHistoryChainPanel() {
    lifetime_.end();
    // The scrollbar listens to the controller, which goes before the children would.
    delete bar_;
    bar_ = nullptr;
    controller_.detach(this);
}

void VexoCallHistoryChainPanel::setProps(Props props) {
    props_ = std::move(props);
    setToolTip(props_.hint);
    // A card's press may hand new props from inside its own click: the old cards go once it returned.
    for (auto &[index, card] : cards_) {
        card->hide();
        card->setObjectName(QString());
        card->deleteLater();
    }
    cards_.clear();
    relayout();
    updateGeometry();
    update();
}

bool VexoCallHistoryChainPanel::overflowsAt(int width) const {
    return int(props_.items.size()) * style_.cardWidth > width - style_.freeRight;
}

int VexoCallHistoryChainPanel::heightForWidth(int width) const {
    return overflowsAt(width) ? style_.overflowHeight : style_.height;
}

QSize VexoCallHistoryChainPanel::sizeHint() const {
    const int width = int(props_.items.size()) * style_.cardWidth + style_.freeRight;
    return {width, heightForWidth(width)};
}

void VexoCallHistoryChainPanel::relayout() {
    const bool overflow = overflowsAt(width());
    const int wanted = heightForWidth(width());
    if (height() != wanted) setFixedHeight(wanted);
    const int listWidth = std::max(0, width() - style_.freeRight);
    list_->setGeometry(0, 0, listWidth, style_.height);
    bar_->setGeometry(0, style_.height, listWidth, barStyle_.thickness);
    bar_->setVisible(overflow);
    close_->move(width() - style_.closeRight - close_->sizeHint().width(), style_.closeTop);
    close_->resize(close_->sizeHint());
    close_->raise();
    controller_.setExtents(this, double(props_.items.size()) * style_.cardWidth, listWidth);
    syncCards();
}

void VexoCallHistoryChainPanel::syncCards() {
    const int offset = int(std::lround(controller_.offset()));
    const int count = int(props_.items.size());
    const int first = std::clamp(offset / style_.cardWidth, 0, std::max(0, count - 1));
    const int last = std::min(count - 1, (offset + list_->width()) / style_.cardWidth);
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (it->first < first || it->first > last) {
            it->second->hide();
            it->second->setObjectName(QString());
            it->second->deleteLater();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    const VexoColorScheme &colors = theme_.data().colorScheme();
    for (int index = first; index <= last; ++index) {
        auto found = cards_.find(index);
        if (found == cards_.end()) {
            const VexoCallHistoryChainItem &item = props_.items[std::size_t(index)];
            auto *card = new ChainCard(
                item, item.id == props_.selectedId,
                [this, id = item.id] {
                    const auto callback = props_.onSelectStage;
                    invokeCallback(callback, id);
                },
                style_, colors, list_);
            card->show();
            found = cards_.emplace(index, card).first;
        }
        const int margin = style_.cardMargin;
        found->second->setGeometry(index * style_.cardWidth - offset + margin, margin,
                                   style_.cardWidth - 2 * margin, style_.height - 2 * margin);
    }
}

bool VexoCallHistoryChainPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) setProps(props_);
    return QWidget::event(event);
}

void VexoCallHistoryChainPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme_.data().colorScheme().accentSoft);
    painter.drawRoundedRect(QRectF(rect()), style_.radius, style_.radius);
}

void VexoCallHistoryChainPanel::resizeEvent(QResizeEvent *) {
    relayout();
}

}  // namespace vexo
