#pragma once

// CallArea: the body of the calling view above the dial pad, one card per connected call, oldest
// first. A new card list is applied once after the frame, so that several updates within one frame
// cost one pass and the newest list wins. New cards grow in at their place; a card whose call is
// gone shrinks away with the data it showed last and no actions. With no card left, the empty-state
// picture beneath the list comes a little later, once the last card has gone, and not at all when a
// call connects in between. Cards taller than the area scroll, with the kit's bar: the area asks
// for no height of its own, however many calls there are.
//
//     auto *area = new CallArea({.cards = connectedCards, .timing = state.timing, .clock = &clockNow_,
//                                .onActivate = [this](const CallId &id) { activate(id); },
//                                .onHangup = [this](const CallId &id) { hangUp(id); }});

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_calling_widget/call_card.h"

class QScrollArea;

namespace vexo {

class EmptyCallArea;
class VexoScrollAreaBar;

// A call card inside a vertical size transition: its height is the card's times the transition's
// value, the card cut at the bottom while it grows or shrinks.
class AnimatedCallCard : public QWidget {
    Q_OBJECT
public:
    // `onFrame` runs on every step of the transition, for the owner to lay the list out again.
    AnimatedCallCard(CallCard::Props props, std::function<void()> onFrame, QWidget *parent = nullptr);
    CallCard *card() const { return card_; }
    void setProps(CallCard::Props props);
    bool isLeaving() const { return leaving_; }
    // The share of the card's height shown now.
    double factor() const;
    void grow(async::Duration duration);
    // Shrinks with no actions left, then calls `onGone`.
    void leave(async::Duration duration, std::function<void()> onGone);

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void tick();

    CallCard *card_;
    std::unique_ptr<VexoAnimation> animation_;
    bool leaving_ = false;
    std::function<void()> onGone_;
    std::function<void()> onFrame_;
    async::Alive alive_;
};

class CallArea : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<VexoCallCardSnapshot> cards = {};
        VexoCallingTimingSnapshot timing = {};
        const VexoValueNotifier<DateTime> *clock = nullptr;  // must outlive the area
        std::function<void(const CallId &)> onActivate = {};
        std::function<void(const CallId &)> onHangup = {};
    };

    explicit CallArea(Props props, QWidget *parent = nullptr);
    ~CallArea() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The cards displayed now, in display order; leaving ones not among them.
    std::vector<CallId> displayedCalls() const;
    // Every card widget in the list, leaving ones included, top to bottom.
    std::vector<AnimatedCallCard *> cardWidgets() const;
    bool showsEmptyState() const { return showEmptyState_; }
    EmptyCallArea *emptyState() const { return empty_; }
    // The scrolling list that holds the cards, over the empty state.
    QScrollArea *scrollArea() const { return scroll_; }
    VexoScrollAreaBar *scrollBar() const { return bar_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry {
        VexoCallCardSnapshot card;
        AnimatedCallCard *widget;
    };
    void apply();
    void updateEmptyState();
    void arrange();
    CallCard::Props cardProps(const VexoCallCardSnapshot &card) const;

    Props props_;
    VexoCallAreaStyle style_;
    std::vector<Entry> calls_;
    std::vector<AnimatedCallCard *> list_;  // display order, leaving cards included
    std::optional<std::vector<VexoCallCardSnapshot>> pending_;
    bool reconcileScheduled_ = false;
    async::Timer reconcile_;
    async::Timer emptyTimer_;
    bool showEmptyState_ = false;
    EmptyCallArea *empty_;
    QScrollArea *scroll_;
    VexoScrollAreaBar *bar_;
    QWidget *listLayer_;
    async::Alive alive_;
};

}  // namespace vexo
