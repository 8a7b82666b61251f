#include "vexo_ui/foundation/vexo_visibility_transition.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>

namespace vexo {

VexoVisibilityTransition::VexoVisibilityTransition(QWidget *target, Options options)
    : target_(target),
      options_(options),
      animation_(async::Scheduler::current(), options.duration, VexoCurve::easeOutCubic, [this] { tick(); }) {
    shown_ = target != nullptr && !target->isHidden();
    from_ = at_ = shown_ ? 1.0 : 0.0;
}

VexoVisibilityTransition::~VexoVisibilityTransition() {
    animation_.stop();
    if (target_) {
        // The target outlives its transition in its final state.
        target_->setVisible(shown_);
        if (options_.animateHeight) target_->setMaximumHeight(QWIDGETSIZE_MAX);
        if (effect_) target_->setGraphicsEffect(nullptr);
    }
}

void VexoVisibilityTransition::setShown(bool shown) {
    if (target_ == nullptr) return;
    if (!target_->window()->isVisible()) {
        // Nobody sees it move: it is where it is going at once.
        jumpTo(shown);
        return;
    }
    if (shown == shown_ && (animation_.isRunning() || at_ == (shown ? 1.0 : 0.0))) return;
    shown_ = shown;
    from_ = at_;
    if (shown) target_->setVisible(true);
    if (options_.fade && !effect_) {
        // Only while running: a widget under an effect is drawn through an offscreen pixmap.
        effect_ = new QGraphicsOpacityEffect(target_);
        target_->setGraphicsEffect(effect_);
    }
    animation_.start();
    tick();
}

void VexoVisibilityTransition::jumpTo(bool shown) {
    animation_.stop();
    shown_ = shown;
    from_ = at_ = shown ? 1.0 : 0.0;
    settle();
}

void VexoVisibilityTransition::tick() {
    if (target_ == nullptr) return;
    const double goal = shown_ ? 1.0 : 0.0;
    const bool ended = animation_.progress() >= 1.0;
    at_ = ended ? goal : from_ + (goal - from_) * animation_.value();
    if (ended) {
        settle();
        return;
    }
    if (effect_) effect_->setOpacity(at_);
    if (options_.animateHeight) {
        const int natural = target_->layout() != nullptr ? target_->layout()->sizeHint().height()
                                                         : target_->sizeHint().height();
        target_->setMaximumHeight(qRound(natural * at_));
    }
}

void VexoVisibilityTransition::settle() {
    if (target_ == nullptr) return;
    target_->setVisible(shown_);
    if (options_.animateHeight) target_->setMaximumHeight(QWIDGETSIZE_MAX);
    if (effect_) {
        target_->setGraphicsEffect(nullptr);  // deletes it
        effect_ = nullptr;
    }
}

}  // namespace vexo
