#include "vexo_calling_widget/call_area.h"

#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "vexo_calling_widget/empty_call_area.h"
#include "vexo_ui/table/vexo_scroll_area_bar.h"

namespace vexo {

// ---- AnimatedCallCard

AnimatedCallCard::AnimatedCallCard(CallCard::Props props, std::function<void()> onFrame, QWidget *parent)
    : QWidget(parent), onFrame_(std::move(onFrame)) {
    card_ = new CallCard(std::move(props), this);
    animation_ =
        std::make_unique<VexoAnimation>(async::Scheduler::current(), VexoCallAreaStyle{}.insertDuration,
                                        VexoCurve::linear, [this] { tick(); });
}

void AnimatedCallCard::setProps(CallCard::Props props) {
    if (leaving_) return;  // a leaving card keeps what it showed last
    card_->setProps(std::move(props));
}

double AnimatedCallCard::factor() const {
    if (!animation_->isRunning()) return leaving_ ? 0.0 : 1.0;
    const double value = vexoCurveTransform(VexoCurve::easeInOut, animation_->progress());
    return leaving_ ? 1.0 - value : value;
}

void AnimatedCallCard::grow(async::Duration duration) {
    animation_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), duration, VexoCurve::linear,
                                                 [this] { tick(); });
    animation_->start();
}

void AnimatedCallCard::leave(async::Duration duration, std::function<void()> onGone) {
    leaving_ = true;
    onGone_ = std::move(onGone);
    CallCard::Props props = card_->props();
    props.onActivate = {};
    props.onHangup = {};
    card_->setProps(std::move(props));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), duration, VexoCurve::linear,
                                                 [this] { tick(); });
    animation_->start();
    animation_->finished()
        .then(alive_.guard([this] {
            if (onGone_) std::exchange(onGone_, {})();
        }))
        .ignore();
}

void AnimatedCallCard::tick() {
    if (onFrame_) onFrame_();
}

int AnimatedCallCard::heightForWidth(int width) const {
    return static_cast<int>(std::lround(card_->heightForWidth(width) * factor()));
}

void AnimatedCallCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    card_->setGeometry(0, 0, width(), card_->heightForWidth(width()));
}

// ---- CallArea

CallArea::CallArea(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    empty_ = new EmptyCallArea(this);  // first child: it lies beneath the list
    // The list scrolls when its cards are taller than the area; see-through, over the empty state.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("vexo-call-area-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the cards take the focus, and scroll into view with it
    scroll_->viewport()->setAutoFillBackground(false);
    listLayer_ = new QWidget;
    listLayer_->setAttribute(Qt::WA_NoSystemBackground);
    scroll_->setWidget(listLayer_);
    listLayer_->setAutoFillBackground(false);  // set by the scroll area
    bar_ = new VexoScrollAreaBar(scroll_, QStringLiteral("vexo-call-area-scrollbar"));
    for (const VexoCallCardSnapshot &card : props_.cards) {
        auto *widget = new AnimatedCallCard(
            cardProps(card), [this] { arrange(); }, listLayer_);
        calls_.push_back({card, widget});
        list_.push_back(widget);
    }
    showEmptyState_ = calls_.empty();
    empty_->setVisible(showEmptyState_);
    arrange();
}

CallArea::~CallArea() = default;

void CallArea::setProps(Props props) {
    pending_ = props.cards;
    props_ = std::move(props);
    if (reconcileScheduled_) return;
    reconcileScheduled_ = true;
    reconcile_ = async::Scheduler::current().schedule(std::chrono::milliseconds(0), alive_.guard([this] {
        reconcileScheduled_ = false;
        apply();
    }));
}

std::vector<CallId> CallArea::displayedCalls() const {
    std::vector<CallId> ids;
    for (const Entry &entry : calls_) ids.push_back(entry.card.callId);
    return ids;
}

std::vector<AnimatedCallCard *> CallArea::cardWidgets() const {
    return list_;
}

CallCard::Props CallArea::cardProps(const VexoCallCardSnapshot &card) const {
    const CallId id = card.callId;
    return {.card = card,
            .timing = props_.timing,
            .clock = props_.clock,
            .onActivate =
                [onActivate = props_.onActivate, id] {
                    if (onActivate) onActivate(id);
                },
            .onHangup =
                [onHangup = props_.onHangup, id] {
                    if (onHangup) onHangup(id);
                }};
}

void CallArea::apply() {
    if (!pending_) return;
    const std::vector<VexoCallCardSnapshot> cards = std::exchange(pending_, std::nullopt).value();
    std::unordered_map<CallId, std::size_t> incoming;
    for (std::size_t i = 0; i < cards.size(); ++i) incoming.emplace(cards[i].callId, i);

    for (std::size_t i = calls_.size(); i-- > 0;) {
        if (incoming.contains(calls_[i].card.callId)) continue;
        AnimatedCallCard *leaving = calls_[i].widget;
        calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(i));
        leaving->leave(style_.removeDuration, [this, leaving] {
            list_.erase(std::remove(list_.begin(), list_.end(), leaving), list_.end());
            leaving->hide();
            leaving->deleteLater();
            arrange();
        });
    }

    std::unordered_map<CallId, AnimatedCallCard *> shown;
    for (const Entry &entry : calls_) shown.emplace(entry.card.callId, entry.widget);
    for (std::size_t position = 0; position < cards.size(); ++position) {
        const VexoCallCardSnapshot &card = cards[position];
        if (shown.contains(card.callId)) continue;
        const std::size_t index = std::min(position, calls_.size());
        auto *widget = new AnimatedCallCard(
            cardProps(card), [this] { arrange(); }, listLayer_);
        // In the list on screen the new card goes just before the displayed card it precedes, so
        // that leaving cards keep their places.
        const auto before =
            index < calls_.size() ? std::find(list_.begin(), list_.end(), calls_[index].widget) : list_.end();
        list_.insert(before, widget);
        calls_.insert(calls_.begin() + static_cast<std::ptrdiff_t>(index), {card, widget});
        shown.emplace(card.callId, widget);
        widget->grow(style_.insertDuration);
        widget->show();
    }

    // Every displayed card takes its newest data and the new order; leaving cards stay where they are.
    std::vector<Entry> ordered;
    for (const VexoCallCardSnapshot &card : cards) {
        AnimatedCallCard *widget = shown.at(card.callId);
        widget->setProps(cardProps(card));
        ordered.push_back({card, widget});
    }
    std::vector<AnimatedCallCard *> places;
    for (AnimatedCallCard *widget : list_) places.push_back(widget->isLeaving() ? widget : nullptr);
    auto next = ordered.begin();
    for (AnimatedCallCard *&place : places) {
        if (place == nullptr && next != ordered.end()) place = (next++)->widget;
    }
    list_ = std::move(places);
    calls_ = std::move(ordered);

    updateEmptyState();
    arrange();
}

void CallArea::updateEmptyState() {
    emptyTimer_.cancel();
    if (!calls_.empty()) {
        showEmptyState_ = false;
        empty_->hide();
        return;
    }
    if (showEmptyState_) return;
    emptyTimer_ = async::Scheduler::current().schedule(style_.emptyStateDelay, alive_.guard([this] {
        if (!calls_.empty()) return;
        showEmptyState_ = true;
        empty_->show();
    }));
}

QSize CallArea::sizeHint() const {
    int height = style_.padding;
    for (AnimatedCallCard *widget : list_) height += widget->heightForWidth(width()) + style_.gap;
    return {empty_->sizeHint().width(), std::max(height + style_.padding, empty_->sizeHint().height())};
}

void CallArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void CallArea::arrange() {
    empty_->setGeometry(rect());
    scroll_->setGeometry(rect());
    // Neither frame nor stock bars: the list is as wide as the area.
    const int cardWidth = std::max(0, width() - 2 * style_.padding);
    double y = style_.padding;
    double bottom = 0;
    for (AnimatedCallCard *widget : list_) {
        const int height = widget->heightForWidth(cardWidth);
        widget->setGeometry(style_.padding, static_cast<int>(std::lround(y)), cardWidth, height);
        bottom = y + height;
        // The gap grows and shrinks with its card, so that a leaving card closes up entirely.
        y += height + style_.gap * widget->factor();
    }
    // The list is as tall as its cards; the scroll area follows its size.
    const int content = list_.empty() ? 0 : static_cast<int>(std::ceil(bottom)) + style_.padding;
    listLayer_->resize(width(), content);
    scroll_->raise();
}

}  // namespace vexo
