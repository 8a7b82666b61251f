#include "platform/async/qt_scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace vexo::async {
namespace {

const QEvent::Type drainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type postedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The wake-up event is made on the posting thread and read on this one; Qt's event queue orders the
// two with a lock that the thread sanitizer cannot see (QtCore is not built with it), so a
// sanitizer build says so where the event is handed over and where it is taken. Nothing otherwise.
void handOverRelease([[maybe_unused]] QEvent *event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
}

void handOverAcquire([[maybe_unused]] QEvent *event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
}

}  // namespace

class QtScheduler::Receiver : public QObject {
public:
    explicit Receiver(QtScheduler &scheduler) : scheduler_(scheduler) {}

    bool event(QEvent *event) override {
        handOverAcquire(event);
        if (event->type() == drainEvent) {
            scheduler_.drainPending_ = false;
            scheduler_.runMicrotasks();
            return true;
        }
        if (event->type() == postedEvent) {
            scheduler_.wakePending_.store(false);
            scheduler_.runPosted();
            return true;
        }
        return QObject::event(event);
    }

protected:
    void timerEvent(QTimerEvent *event) override {
        if (event->timerId() == scheduler_.qtTimerId_) scheduler_.runDueTimers();
    }

private:
    QtScheduler &scheduler_;
};

QtScheduler::QtScheduler()
    : origin_(std::chrono::steady_clock::now()),
      receiver_(std::make_unique<Receiver>(*this)),
      installed_(*this) {}

QtScheduler::~QtScheduler() {
    shutdown();
    if (qtTimerId_) receiver_->killTimer(qtTimerId_);
    qtTimerId_ = 0;
}

DateTime QtScheduler::now() const {
    return systemNow();
}

Duration QtScheduler::elapsed() const {
    return steadySince(origin_);
}

void QtScheduler::microtaskPending() {
    if (drainPending_ || !receiver_) return;
    drainPending_ = true;
    QCoreApplication::postEvent(receiver_.get(), new QEvent(drainEvent), Qt::HighEventPriority);
}

void QtScheduler::wakeUp() {
    if (wakePending_.exchange(true)) return;
    auto *event = new QEvent(postedEvent);
    handOverRelease(event);
    QCoreApplication::postEvent(receiver_.get(), event);
}

void QtScheduler::timersChanged() {
    if (!receiver_) return;
    if (qtTimerId_) receiver_->killTimer(qtTimerId_);
    qtTimerId_ = 0;
    const auto deadline = nextDeadline();
    if (!deadline) return;
    // Round up: a Qt timer counts whole milliseconds, and firing early would find nothing due.
    const auto wait = nativeWaitFor(*deadline);
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    qtTimerId_ = receiver_->startTimer(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer);
}

}  // namespace vexo::async
