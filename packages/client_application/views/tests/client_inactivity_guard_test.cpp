#include "client_application/views/client_inactivity_guard.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <chrono>

#include "client_application/views/client_application_window.h"
#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

class CountingScheduler : public ClientInactivityScheduler {
public:
    CountingScheduler(async::Scheduler &scheduler, int &count) : timers_(scheduler), count_(count) {}
    std::unique_ptr<ClientInactivityScheduledTask> schedule(async::Duration delay,
                                                            async::Callback callback) override {
        ++count_;
        return timers_.schedule(delay, std::move(callback));
    }

private:
    TimerClientInactivityScheduler timers_;
    int &count_;
};

async::FakeScheduler &scheduler() {
    return static_cast<async::FakeScheduler &>(async::Scheduler::current());
}

class ClientInactivityGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        auto *layout = new QVBoxLayout(page);
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        layout->addWidget(field);
        window = std::make_unique<QWidget>();
        guard = new ClientInactivityGuard(controller, page, window.get());
        outside = std::make_unique<QPushButton>();
        outside->setObjectName(QStringLiteral("outside"));
        controller.start();
        scheduler().advance(100ms);
        armings = 1;
    }

    template <class T = QWidget>
    T *find(const char *name) {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    void move(QWidget *widget) {
        QMouseEvent moved(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &moved);
    }

    int armings = 0;
    ClientInactivityController controller{30s, [] { return async::Future<void>::completed(); }, scheduler(),
                                          std::make_unique<CountingScheduler>(scheduler(), armings)};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QPushButton> outside;
    ClientInactivityGuard *guard = nullptr;
};

TEST_F(ClientInactivityGuardTest, KeysPressesAndTheWheelInItsSubtreeReArmAtOnce) {
    auto *field = find<QLineEdit>("field");
    ASSERT_NE(field, nullptr);
    int before = armings;
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_GT(armings, before);
    EXPECT_EQ(field->text(), QStringLiteral("a"));  // passed through

    before = armings;
    QTest::mousePress(find("page"), Qt::LeftButton);
    EXPECT_GT(armings, before);

    before = armings;
    QWheelEvent wheel(QPointF(2, 2), field->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    EXPECT_GT(armings, before);
}

TEST_F(ClientInactivityGuardTest, PointerMovesAreOrdinaryActivity) {
    move(find("field"));
    EXPECT_EQ(armings, 1);  // armed under a second ago: the deadline check counts the move
    scheduler().advance(1s);
    move(find("page"));
    EXPECT_EQ(armings, 2);
}

TEST_F(ClientInactivityGuardTest, ItsWindowItsOverlaysAndItsDialogsAreActivity) {
    auto *beside = new QLineEdit(window.get());  // the overlay layer beside the guarded screen
    auto *dialog = new QWidget(window.get(), Qt::Dialog);
    auto *dialogField = new QLineEdit(dialog);
    auto *nested = new QWidget(dialog, Qt::Dialog);  // a question asked over the dialog
    auto *nestedField = new QLineEdit(nested);
    for (QWidget *target : std::initializer_list<QWidget *>{window.get(), beside, dialogField, nestedField}) {
        const int before = armings;
        QTest::keyClick(target, Qt::Key_A);
        EXPECT_GT(armings, before) << target->metaObject()->className();
    }
}

TEST_F(ClientInactivityGuardTest, OtherWindowsAndEventsAfterItIsGoneAreNotActivity) {
    QTest::keyClick(outside.get(), Qt::Key_Space);
    QTest::mousePress(outside.get(), Qt::LeftButton);
    EXPECT_EQ(armings, 1);

    delete guard;
    auto *after = new QLineEdit(window.get());
    QTest::keyClick(after, Qt::Key_A);
    EXPECT_EQ(armings, 1);
}

TEST(ClientApplicationWindow, ClosesTheTopLevelWindowOfTheRoot) {
    QWidget window;
    auto *root = new QWidget(&window);
    window.show();
    ASSERT_TRUE(window.isVisible());
    QtClientApplicationWindow applicationWindow(root);
    auto closed = closeApplicationWindow(applicationWindow);
    EXPECT_TRUE(closed.isCompleted());
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace vexo
