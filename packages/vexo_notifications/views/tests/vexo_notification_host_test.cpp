#include "vexo_notifications/views/vexo_notification_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>
#include <set>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/views/vexo_notification_button.h"
#include "vexo_notifications/views/vexo_notification_panel.h"
#include "vexo_notifications/views/vexo_notification_toast.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

VexoNotificationDraft draft(const char *code,
                            VexoNotificationSeverity severity = VexoNotificationSeverity::error,
                            VexoNotificationDraftOptions options = {}) {
    return VexoNotificationDraft(s(code), s("Что-то случилось."), s("test.operation"), severity,
                                 VexoNotificationSource::sip, std::move(options));
}

// A host over plain content in a window of the given size, shown, on the test's virtual time.
class Host : public ::testing::Test {
protected:
    void open(QSize size = {1000, 700}) {
        host = std::make_unique<VexoNotificationHost>(center, panel, new QWidget, 390, scheduler);
        host->resize(size);
        host->show();
    }

    QWidget *find(const QString &key) const { return host->findChild<QWidget *>(key); }
    QWidget *toastOf(const VexoNotification &notification) const {
        return find(s("vexo-notification-toast-") + notification.id());
    }
    bool toastShown(const VexoNotification &notification) const {
        QWidget *toast = toastOf(notification);
        return toast && toast->isVisible();
    }
    QWidget *anyToast() const {
        for (QWidget *widget : host->findChildren<QWidget *>()) {
            if (widget->objectName().startsWith(s("vexo-notification-toast-")) &&
                !widget->objectName().startsWith(s("vexo-notification-toast-position")) &&
                widget->objectName() != s("vexo-notification-toast-motion")) {
                return widget;
            }
        }
        return nullptr;
    }
    // The toast card's top in the host.
    int cardTop() const { return find(s("vexo-notification-toast"))->mapTo(host.get(), QPoint(0, 0)).y(); }
    void click(const QString &key) const {
        QWidget *widget = find(key);
        ASSERT_NE(widget, nullptr) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    VexoNotificationCenter center{scheduler};
    VexoNotificationPanelController panel;
    std::unique_ptr<VexoNotificationHost> host;
};

TEST_F(Host, TheSecondOfTwoNotificationsReplacesTheFirstAndLeavesAfterItsOwnTime) {
    open();
    const VexoNotification first = center.add(draft("test.first"));
    scheduler.advance(1s);
    const VexoNotification second = center.add(draft("test.second"));
    settle();
    EXPECT_EQ(toastOf(first), nullptr);
    EXPECT_TRUE(toastShown(second));

    scheduler.advance(8200ms);  // 9.2 s after the first
    EXPECT_FALSE(toastOf(second)->testAttribute(Qt::WA_TransparentForMouseEvents)) << "still in place";
    scheduler.advance(1000ms);  // 9.2 s after the second
    EXPECT_TRUE(toastOf(second)->testAttribute(Qt::WA_TransparentForMouseEvents)) << "leaving";
    scheduler.advance(550ms);
    settle();
    EXPECT_EQ(anyToast(), nullptr);
}

TEST_F(Host, AnAggregatedRepeatKeepsItsToastRestartsTheTimeAndCountsInTheOpenDetails) {
    open();
    const VexoNotification first = center.add(draft("test.repeat"));
    QWidget *toast = toastOf(first);
    scheduler.advance(300ms);
    click(s("vexo-notification-toast-details"));
    scheduler.advance(200ms);
    const VexoNotification again = center.add(draft("test.repeat"));
    ASSERT_EQ(again.id(), first.id());
    ASSERT_EQ(again.occurrenceCount(), 2);
    EXPECT_EQ(toastOf(again), toast) << "the same toast widget";
    auto *details = find(s("vexo-notification-toast-inline-details"));
    ASSERT_NE(details, nullptr) << "the details stay open";
    EXPECT_TRUE(
        static_cast<notification_views::InlineDetails *>(details)->text().contains(s("\nПовторений: 2\n")));

    scheduler.advance(700ms);  // 1.2 s after the first: the one entry movement is over
    const int height = find(s("vexo-notification-toast"))->height();
    EXPECT_EQ(cardTop() + height, 700 - 64);

    scheduler.advance(8499ms);  // 9.2 s after the repeat, less a millisecond
    EXPECT_FALSE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    scheduler.advance(1ms);
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Host, ClearHidesTheToastAndLeavesNoToastWidget550MillisecondsLater) {
    open();
    const VexoNotification shown = center.add(draft("test.clear", VexoNotificationSeverity::success));
    scheduler.advance(2s);
    center.clear();
    EXPECT_TRUE(toastOf(shown)->testAttribute(Qt::WA_TransparentForMouseEvents));
    scheduler.advance(549ms);
    EXPECT_NE(toastOf(shown), nullptr);
    scheduler.advance(1ms);
    settle();
    EXPECT_EQ(anyToast(), nullptr);
    EXPECT_EQ(host->shownNotification(), std::nullopt);
}

TEST_F(Host, OpenDetailsMarkTheNotificationReadAndKeepTheToastUntilTheyClose) {
    open();
    const VexoNotification shown = center.add(draft("test.details"));
    click(s("vexo-notification-toast-details"));
    EXPECT_TRUE(center.snapshot().notifications().front().isRead());
    scheduler.advance(20s);
    ASSERT_TRUE(toastShown(shown));
    EXPECT_FALSE(toastOf(shown)->testAttribute(Qt::WA_TransparentForMouseEvents));

    click(s("vexo-notification-toast-details"));
    scheduler.advance(7999ms);
    EXPECT_FALSE(toastOf(shown)->testAttribute(Qt::WA_TransparentForMouseEvents));
    scheduler.advance(1ms);
    EXPECT_TRUE(toastOf(shown)->testAttribute(Qt::WA_TransparentForMouseEvents));
    scheduler.advance(550ms);
    settle();
    EXPECT_EQ(anyToast(), nullptr);
}

TEST_F(Host, TheCloseTargetSendsTheToastAway) {
    open();
    const VexoNotification shown = center.add(draft("test.close"));
    scheduler.advance(1200ms);
    click(s("vexo-notification-toast-close"));
    scheduler.advance(550ms);
    settle();
    EXPECT_EQ(toastOf(shown), nullptr);
}

TEST_F(Host, ATopToastEntersFromOneHeightAboveAndABottomToastLeavesDownwards) {
    open();
    center.add(draft("test.top", VexoNotificationSeverity::information));
    const int height = find(s("vexo-notification-toast"))->height();
    EXPECT_NE(find(s("vexo-notification-toast-position-top")), nullptr);
    EXPECT_EQ(cardTop(), 64 - height);
    scheduler.advance(600ms);
    EXPECT_NE(cardTop(), 64 - height);
    scheduler.advance(600ms);
    EXPECT_EQ(cardTop(), 64);

    center.add(draft("test.bottom", VexoNotificationSeverity::warning));
    settle();
    ASSERT_NE(find(s("vexo-notification-toast-position-bottom")), nullptr);
    scheduler.advance(1200ms);
    const int rest = cardTop();
    const int bottomHeight = find(s("vexo-notification-toast"))->height();
    EXPECT_EQ(rest + bottomHeight, 700 - 64);
    scheduler.advance(9200ms - 1200ms);  // the hide timer runs out: it leaves
    scheduler.advance(200ms);
    const int leaving = cardTop();
    EXPECT_GT(leaving, rest);
    scheduler.advance(350ms - 16ms);
    EXPECT_GE(cardTop(), leaving);
}

TEST_F(Host, NeitherToastNorPanelShowInAnAreaOf279Wide) {
    open({279, 800});
    const VexoNotification shown = center.add(draft("test.narrow"));
    EXPECT_FALSE(toastShown(shown));
    panel.toggle();
    EXPECT_FALSE(find(s("vexo-notification-panel-slide"))->isVisible());
    EXPECT_FALSE(find(s("vexo-notification-scrim"))->isVisible());
}

TEST_F(Host, ThePanelMayOpenInAnAreaOf300By150ButNoToastShows) {
    open({300, 150});
    const VexoNotification shown = center.add(draft("test.low"));
    EXPECT_FALSE(toastShown(shown));
    panel.toggle();
    scheduler.advance(240ms);
    QWidget *slide = find(s("vexo-notification-panel-slide"));
    EXPECT_TRUE(slide->isVisible());
    EXPECT_EQ(slide->geometry(), QRect(0, 0, 300, 150));
}

// The closed panel lies just beyond the right edge; its shadow would still reach onto the content.
TEST_F(Host, TheClosedPanelCastsNoShadowOnTheContentAndTheOpenOneDoes) {
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    host = std::make_unique<VexoNotificationHost>(center, panel, content, 390, scheduler);
    host->resize(1000, 700);
    host->show();
    const auto edgeColours = [this] {
        const QImage image = testing::renderWidget(host.get());
        std::set<QRgb> colours;
        for (int x = 1000 - 40; x < 1000; ++x) colours.insert(image.pixel(x, 350));
        return colours;
    };
    EXPECT_EQ(edgeColours(), std::set<QRgb>{qRgb(255, 255, 255)});

    panel.toggle();
    scheduler.advance(240ms);
    // Open, the shadow falls to the left of the panel.
    const QImage open = testing::renderWidget(host.get());
    EXPECT_NE(open.pixel(1000 - 390 - 4, 350), qRgb(255, 255, 255));

    panel.toggle();
    scheduler.advance(240ms);
    EXPECT_EQ(edgeColours(), std::set<QRgb>{qRgb(255, 255, 255)});
}

TEST_F(Host, TheScrimAndCloseCloseThePanelAndTheBellTogglesIt) {
    open();
    VexoNotificationButton bell(center, [this] { panel.toggle(); });
    bell.show();
    QTest::mouseClick(bell.findChild<QWidget *>(s("vexo-notification-button")), Qt::LeftButton);
    EXPECT_TRUE(panel.isOpen());
    scheduler.advance(240ms);
    QWidget *slide = find(s("vexo-notification-panel-slide"));
    EXPECT_EQ(slide->geometry(), QRect(1000 - 390, 0, 390, 700));
    EXPECT_FALSE(find(s("vexo-notification-scrim"))->testAttribute(Qt::WA_TransparentForMouseEvents));

    QTest::mouseClick(find(s("vexo-notification-scrim")), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(panel.isOpen());
    scheduler.advance(240ms);
    EXPECT_EQ(slide->x(), 1000 - 390 + 410) << "1.05 of its width to the right";
    EXPECT_TRUE(slide->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(find(s("vexo-notification-scrim"))->testAttribute(Qt::WA_TransparentForMouseEvents));

    QTest::mouseClick(bell.findChild<QWidget *>(s("vexo-notification-button")), Qt::LeftButton);
    EXPECT_TRUE(panel.isOpen());
    click(s("vexo-notification-panel-close"));
    EXPECT_FALSE(panel.isOpen());
    QTest::mouseClick(bell.findChild<QWidget *>(s("vexo-notification-button")), Qt::LeftButton);
    QTest::mouseClick(bell.findChild<QWidget *>(s("vexo-notification-button")), Qt::LeftButton);
    EXPECT_FALSE(panel.isOpen());
}

TEST_F(Host, AClosedPanelIsHiddenSoThatAssistiveTechnologyDoesNotReadItAsShowing) {
    open();
    QWidget *shown = find(s("vexo-notification-panel"));
    ASSERT_NE(shown, nullptr);
    const auto invisible = [&] {
        return bool(QAccessible::queryAccessibleInterface(shown)->state().invisible);
    };
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(invisible());
    panel.toggle();
    EXPECT_TRUE(shown->isVisible()) << "from the first frame of the slide";
    scheduler.advance(240ms);
    EXPECT_FALSE(invisible());
    panel.toggle();
    scheduler.advance(100ms);
    EXPECT_TRUE(shown->isVisible()) << "while it slides out";
    scheduler.advance(140ms);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(invisible());
}

TEST_F(Host, ItHearsNothingBeforeItIsShownAndItsEndStopsItsTimers) {
    host = std::make_unique<VexoNotificationHost>(center, panel, new QWidget, 390, scheduler);
    host->resize(1000, 700);
    const VexoNotification early = center.add(draft("test.early"));
    EXPECT_EQ(toastOf(early), nullptr);
    host->show();
    center.add(draft("test.late"));
    host.reset();
    scheduler.advance(20s);  // a timer left running would reach a destroyed host
    center.add(draft("test.after"));
}

// Pixels of the image within a small distance of the colour.
int pixelsNear(const QImage &image, const QColor &colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                12) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(Host, TheToastsLinksTakeTheSeverityColourOfTheThemeTheyStandIn) {
    auto *inner = new VexoNotificationHost(center, panel, new QWidget, 390, scheduler);
    VexoThemeScope scope(VexoThemeData::defaultDark(), inner);
    scope.resize(1000, 700);
    scope.show();
    center.add(draft("test.dark", VexoNotificationSeverity::warning));
    QWidget *toggle = inner->findChild<QWidget *>(s("vexo-notification-toast-details"));
    ASSERT_NE(toggle, nullptr);
    const QImage image = testing::renderWidget(toggle);
    const QColor dark = VexoThemeData::defaultDark().colorScheme().warning;
    const QColor light = VexoThemeData::defaultLight().colorScheme().warning;
    ASSERT_GT(std::abs(dark.red() - light.red()) + std::abs(dark.green() - light.green()) +
                  std::abs(dark.blue() - light.blue()),
              24);
    EXPECT_GT(pixelsNear(image, dark), 5);
    EXPECT_EQ(pixelsNear(image, light), 0);
}

TEST(PanelController, ListenersHearOnlyRealChanges) {
    VexoNotificationPanelController controller;
    std::vector<bool> heard;
    auto subscription = controller.changes().listen([&](const bool &open) { heard.push_back(open); });
    controller.close();
    controller.toggle();
    controller.toggle();
    controller.close();
    controller.toggle();
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(controller.isOpen());
}

}  // namespace
}  // namespace vexo
