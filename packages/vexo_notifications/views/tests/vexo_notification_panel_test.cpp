#include "vexo_notifications/views/vexo_notification_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_report_formatter.h"
#include "vexo_notifications/views/vexo_notification_button.h"
#include "vexo_notifications/views/vexo_notification_view_texts.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using notification_views::InlineDetails;
using notification_views::NotificationList;
using notification_views::TextLine;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

VexoNotification entry(int number, VexoNotificationFields fields = {}) {
    fields.id = QStringLiteral("%1-%1").arg(number);
    if (fields.code.isEmpty()) fields.code = s("test.entry");
    if (fields.title.isEmpty()) fields.title = s("Уведомление %1").arg(number);
    if (fields.message.isEmpty()) fields.message = s("Текст уведомления номер %1.").arg(number);
    fields.occurredAt = fields.lastOccurredAt =
        DateTime::utc(2024, 5, 6, 7, 8, 9).add(std::chrono::seconds(number));
    return VexoNotification(std::move(fields));
}

class Panel : public ::testing::Test {
protected:
    void open(std::vector<VexoNotification> notifications = {}) {
        center.replaceAll(notifications);
        panel = std::make_unique<VexoNotificationPanel>(
            center, [this] { ++closed; }, scheduler);
        panel->resize(390, 700);
        panel->show();
    }
    QWidget *find(const QString &key) const { return panel->findChild<QWidget *>(key); }
    VexoIconButton *button(const char *key) const { return panel->findChild<VexoIconButton *>(s(key)); }
    void click(QWidget *widget) const {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    VexoNotificationCenter center{scheduler};
    std::unique_ptr<VexoNotificationPanel> panel;
    int closed = 0;
};

TEST_F(Panel, AnEmptyPanelSaysSoAndOffersOnlyClose) {
    open();
    QWidget *empty = find(s("vexo-notification-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    ASSERT_NE(empty->findChild<TextLine *>(), nullptr);
    EXPECT_EQ(empty->findChild<TextLine *>()->text(), s("Нет уведомлений"));
    EXPECT_FALSE(find(s("vexo-notification-list"))->isVisible());
    EXPECT_FALSE(button("vexo-notification-copy-all")->isEnabled());
    EXPECT_FALSE(button("vexo-notification-mark-all-read")->isEnabled());
    EXPECT_FALSE(button("vexo-notification-clear")->isEnabled());
    EXPECT_TRUE(button("vexo-notification-panel-close")->isEnabled());
    EXPECT_EQ(static_cast<TextLine *>(find(s("vexo-notification-panel-count")))->text(),
              s("0 всего · 0 новых"));
    click(button("vexo-notification-panel-close"));
    EXPECT_EQ(closed, 1);
}

TEST_F(Panel, TheHeaderButtonsCopyMarkAndClearTheList) {
    open({entry(2), entry(1, {.isRead = true})});
    EXPECT_EQ(static_cast<TextLine *>(find(s("vexo-notification-panel-count")))->text(),
              s("2 всего · 1 новых"));
    click(button("vexo-notification-copy-all"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              VexoNotificationReportFormatter::format(center.snapshot().notifications(), scheduler.now()));
    click(button("vexo-notification-mark-all-read"));
    EXPECT_EQ(center.snapshot().unreadCount(), 0);
    EXPECT_FALSE(button("vexo-notification-mark-all-read")->isEnabled());
    click(button("vexo-notification-clear"));
    EXPECT_TRUE(center.snapshot().notifications().empty());
    EXPECT_TRUE(find(s("vexo-notification-empty"))->isVisible());
}

TEST_F(Panel, ACardsDetailsOpenMarkItReadAndCopyTheirText) {
    const VexoNotification warning =
        entry(1, {.severity = VexoNotificationSeverity::warning, .details = {{s("status"), s("503")}}});
    open({warning});
    click(find(s("vexo-notification-details-") + warning.id()));
    EXPECT_TRUE(center.snapshot().notifications().front().isRead());
    scheduler.advance(200ms);  // 180 ms, to the next frame
    auto *details = static_cast<InlineDetails *>(find(s("vexo-notification-inline-details-") + warning.id()));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    click(find(s("vexo-notification-copy-details-") + warning.id()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), notificationTechnicalDetailsText(warning));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(s("status: 503")));

    QWidget *card = find(s("vexo-notification-card-") + warning.id());
    const int closedHeight = notification_views::NotificationCard::heightFor(
        warning, notification_views::Expansion::settled(false), card->width(), VexoTheme::of(card));
    const int openHeight = card->height();
    EXPECT_GT(openHeight, closedHeight);

    click(find(s("vexo-notification-details-") + warning.id()));
    scheduler.advance(90ms);  // the details close over 180 ms
    EXPECT_NE(find(s("vexo-notification-inline-details-") + warning.id()), nullptr);
    EXPECT_GT(card->height(), closedHeight);
    EXPECT_LT(card->height(), openHeight);
    scheduler.advance(110ms);
    EXPECT_EQ(find(s("vexo-notification-inline-details-") + warning.id()), nullptr);
    EXPECT_EQ(card->height(), closedHeight);
}

TEST_F(Panel, ADetailsToggleOnlyWhereTheNotificationHasDetails) {
    const VexoNotification success = entry(1, {.severity = VexoNotificationSeverity::success});
    const VexoNotification warning = entry(2, {.severity = VexoNotificationSeverity::warning});
    const VexoNotification missed = entry(3, {.code = s("calling.missed_call"),
                                              .severity = VexoNotificationSeverity::warning,
                                              .details = {{s("caller"), s("Иван")}}});
    open({missed, warning, success});
    EXPECT_EQ(find(s("vexo-notification-details-") + success.id()), nullptr);
    EXPECT_NE(find(s("vexo-notification-details-") + warning.id()), nullptr);
    EXPECT_EQ(find(s("vexo-notification-details-") + missed.id()), nullptr);
}

TEST_F(Panel, TheOccurrenceBadgeCountsRepeatsAndSpellsThemOutUnderThePointer) {
    open({entry(2, {.occurrenceCount = 3}), entry(1)});
    const auto badges =
        panel->findChildren<notification_views::OccurrenceBadge *>(s("vexo-notification-occurrence-badge"));
    ASSERT_EQ(badges.size(), 1) << "no badge for a single occurrence";
    notification_views::OccurrenceBadge *badge = badges.front();
    EXPECT_EQ(badge->shownText(), s("×3"));
    EXPECT_EQ(badge->accessibleName(), s("Повторений: 3"));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(badge, &enter);
    EXPECT_EQ(badge->shownText(), s("Повторений: 3"));
    EXPECT_GE(badge->width(), badge->sizeHint().width()) << "the title row made room for it";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(badge, &leave);
    EXPECT_EQ(badge->shownText(), s("×3"));
    EXPECT_EQ(badge->accessibleName(), s("Повторений: 3"));
}

TEST_F(Panel, AnAccentIsDrawnOnlyWhereItsTextIsInTheMessage) {
    const auto accentPixels = [this](const char *accentText) {
        const QColor accent = QColor(0xC0, 0x10, 0xA0);
        const VexoNotification notification =
            entry(1, {.message = s("Звонок от 101"),
                      .messageAccent = VexoNotificationMessageAccent{s(accentText), accent.rgba()}});
        open({notification});
        const QImage image =
            testing::renderWidget(find(s("vexo-notification-message-marker-") + notification.id()));
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - accent.red()) < 40 &&
                    std::abs(pixel.green() - accent.green()) < 40 &&
                    std::abs(pixel.blue() - accent.blue()) < 40) {
                    ++count;
                }
            }
        }
        return count;
    };
    EXPECT_GT(accentPixels("101"), 10);
    EXPECT_EQ(accentPixels("202"), 0);
}

// The panel is built with the application and stays closed until asked for.
TEST_F(Panel, AHiddenPanelLaysNoCardOutUntilItShowsAndThenShowsWhatItHolds) {
    center.replaceAll({entry(1)});
    panel = std::make_unique<VexoNotificationPanel>(
        center, [this] { ++closed; }, scheduler);
    panel->resize(390, 700);
    auto *list = static_cast<NotificationList *>(find(s("vexo-notification-list")));
    center.add(VexoNotificationDraft(s("test.later"), s("Позже."), s("test.operation"),
                                     VexoNotificationSeverity::error, VexoNotificationSource::sip));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(list->cards().isEmpty());
    EXPECT_EQ(list->contentHeight(), 0);

    panel->show();
    EXPECT_EQ(list->cards().size(), 2);
    EXPECT_GT(list->contentHeight(), 0);
    for (const notification_views::NotificationCard *card : list->cards()) EXPECT_TRUE(card->isVisible());
}

TEST_F(Panel, FiveThousandEntriesHoldWidgetsOnlyForTheCardsInView) {
    std::vector<VexoNotification> many;
    for (int i = 5000; i >= 1; --i) many.push_back(entry(i));
    open(many);
    auto *list = static_cast<NotificationList *>(find(s("vexo-notification-list")));
    const QRect view = list->viewport()->rect();
    const auto checkCards = [&] {
        EXPECT_LE(list->cards().size(), 12);
        EXPECT_GE(list->cards().size(), 5);
        for (const notification_views::NotificationCard *card : list->cards()) {
            EXPECT_TRUE(card->geometry().intersects(view)) << card->objectName().toStdString();
        }
        const auto built = panel->findChildren<notification_views::NotificationCard *>();
        EXPECT_LE(std::count_if(built.begin(), built.end(),
                                [](const QWidget *card) { return !card->objectName().isEmpty(); }),
                  12);
    };
    checkCards();
    const int firstHeight = list->cards().value(many.front().id())->height();

    center.add(VexoNotificationDraft(s("test.newest"), s("Самое новое."), s("test.operation"),
                                     VexoNotificationSeverity::information, VexoNotificationSource::other));
    const VexoNotification newest = center.snapshot().notifications().front();
    checkCards();
    QWidget *top = list->cards().value(newest.id());
    QWidget *next = list->cards().value(many.front().id());
    ASSERT_NE(top, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(top->y(), 12);
    EXPECT_EQ(next->y(), top->geometry().bottom() + 1 + 8);
    EXPECT_EQ(next->height(), firstHeight);

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    checkCards();
    EXPECT_NE(list->cards().value(many.back().id()), nullptr) << "the oldest is at the end";
    EXPECT_EQ(list->cards().value(many.back().id())->geometry().bottom() + 1 + 12, view.height());
}

TEST(NotificationButton, TheBadgeShowsTheUnreadCountUpTo99) {
    auto &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    VexoNotificationCenter center(scheduler);
    VexoNotificationButton bell(center, [] {});
    bell.show();
    const auto badge = [&]() -> std::optional<QString> {
        QWidget *text = bell.findChild<QWidget *>(s("vexo-notification-badge-text"));
        if (!text) return std::nullopt;
        return static_cast<TextLine *>(text)->text();
    };
    EXPECT_EQ(bell.findChild<QWidget *>(s("vexo-notification-badge")), nullptr);
    for (const int unread : {99, 150, 0}) {
        std::vector<VexoNotification> notifications;
        for (int i = unread; i >= 1; --i) notifications.push_back(entry(i));
        notifications.push_back(entry(1000, {.isRead = true}));
        center.replaceAll(notifications);
        SCOPED_TRACE(unread);
        if (unread == 0) {
            EXPECT_EQ(bell.findChild<QWidget *>(s("vexo-notification-badge")), nullptr);
        } else {
            EXPECT_EQ(badge(), unread == 99 ? s("99") : s("99+"));
            EXPECT_TRUE(bell.findChild<QWidget *>(s("vexo-notification-badge"))
                            ->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }
}

}  // namespace
}  // namespace vexo
