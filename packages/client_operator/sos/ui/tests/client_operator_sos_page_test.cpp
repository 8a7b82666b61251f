#include "client_operator/sos/ui/client_operator_sos_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_icon_button.h"

namespace vexo {
namespace {

// A transport that nobody sends through: the page only reads the chat.
class QuietTransport final : public OperatorSosTransport {
public:
    async::Stream<OperatorSosMessage> messages() const override { return messages_.stream(); }
    async::Future<VexoClientResult<OperatorSosMessage>> send(OperatorSosDraft, QString, QString) override {
        return async::Future<VexoClientResult<OperatorSosMessage>>::completed(VexoClientFailureResult(
            VexoClientFailure(QStringLiteral("operator.sos.send_failed"), QStringLiteral("x"),
                              QStringLiteral("operator.sos.send"), QStringLiteral("sip"))));
    }
    async::Future<void> close() override { return messages_.close(); }

private:
    async::StreamController<OperatorSosMessage> messages_;
};

class FakeDirectory final : public DirectoryRepository {
public:
    DirectorySnapshot snapshot() const override { return current_; }
    async::Stream<DirectorySnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        return async::Future<VexoClientResult<DirectorySnapshot>>::completed(VexoClientSuccess(current_));
    }
    std::optional<DirectoryUser> findUser(const DirectoryLookup &) const override { return std::nullopt; }
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &) const override { return std::nullopt; }
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &) const override {
        return std::nullopt;
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void publish(DirectorySnapshotLists lists) {
        current_ = DirectorySnapshot::build(std::move(lists), current_.revision() + 1);
        snapshots_.add(current_);
    }

private:
    DirectorySnapshot current_;
    async::StreamController<DirectorySnapshot> snapshots_ =
        async::StreamController<DirectorySnapshot>::replayLatest(async::Delivery::asynchronous,
                                                                 DirectorySnapshot());
};

DateTime at(int minute) {
    return DateTime::local(2024, 3, 5, 9, minute, 7);
}

OperatorSosMessage incoming(const QString &id, int minute, std::optional<QString> operatorId,
                            OperatorSosCallContext context = {}, bool read = false) {
    return OperatorSosMessage({.messageId = id,
                               .body = QStringLiteral("Клиент требует руководителя"),
                               .senderId = std::nullopt,
                               .operatorId = std::move(operatorId),
                               .sentAt = at(minute),
                               .incoming = true,
                               .deliveryState = OperatorSosDeliveryState::received,
                               .read = read,
                               .callContext = std::move(context)});
}

class ClientOperatorSosPageTest : public ::testing::Test {
protected:
    ClientOperatorSosPageTest()
        : controller(QStringLiteral("bob"), nullptr, QStringLiteral("alice"), store,
                     std::make_unique<QuietTransport>()) {}

    void show() {
        page = new ClientOperatorSosPage(controller, directory);
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), page);
        scope->resize(640, 480);
        scope->show();
        settle();
    }
    void settle() {
        scheduler.runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ClientOperatorSosMessageCard *card(const QString &id) const {
        return page->findChild<ClientOperatorSosMessageCard *>(ClientOperatorSosPage::cardKeyPrefix + id);
    }
    QStringList labelsOf(const QString &id) const {
        QStringList texts;
        for (const QLabel *label : card(id)->findChildren<QLabel *>()) texts << label->text();
        return texts;
    }
    QStringList cardOrder() const {
        QStringList ids;
        for (const auto *c : page->findChildren<ClientOperatorSosMessageCard *>()) {
            if (!c->objectName().isEmpty())
                ids << c->objectName().mid(ClientOperatorSosPage::cardKeyPrefix.size());
        }
        return ids;
    }
    VexoIconButton *clearAll() const {
        return page->findChild<VexoIconButton *>(ClientOperatorSosPage::clearAllKey);
    }

    async::FakeScheduler scheduler;
    MemoryOperatorSosChatStore store;
    FakeDirectory directory;
    ClientOperatorSosController controller;
    ClientOperatorSosPage *page = nullptr;
    std::unique_ptr<VexoThemeScope> scope;
};

TEST_F(ClientOperatorSosPageTest, AnEmptyChatSaysSoAndCannotBeCleared) {
    show();
    auto *empty = page->findChild<QLabel *>(ClientOperatorSosPage::emptyKey);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Нет SOS сообщений"));
    EXPECT_FALSE(page->findChild<QScrollArea *>(ClientOperatorSosPage::listKey)->isVisible());
    ASSERT_NE(clearAll(), nullptr);
    EXPECT_FALSE(clearAll()->isEnabled());
    EXPECT_EQ(clearAll()->props().tooltip, QStringLiteral("Удалить все сообщения"));
}

TEST_F(ClientOperatorSosPageTest, SendersAreNamedByTheDirectoryElseByTheirId) {
    SosDirectoryLookup lookup;
    lookup.users.insert(QStringLiteral("op_7"), QStringLiteral("Анна Петрова"));
    struct Case {
        const char *name;
        std::optional<QString> operatorId;
        std::optional<QString> senderId;
        QString label;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"known operator in other case", QStringLiteral(" OP_7 "), std::nullopt,
              QStringLiteral("Анна Петрова")},
             {"unknown operator", QStringLiteral("op_9"), QStringLiteral("op_7"), QStringLiteral("op_9")},
             {"sender only", QStringLiteral("  "), QStringLiteral(" sip:x@pbx "),
              QStringLiteral("sip:x@pbx")},
             {"nobody", std::nullopt, QStringLiteral(" "), QStringLiteral("Неизвестный оператор")},
         }) {
        SCOPED_TRACE(c.name);
        const OperatorSosMessage message({.messageId = QStringLiteral("m"),
                                          .senderId = c.senderId,
                                          .operatorId = c.operatorId,
                                          .incoming = true});
        EXPECT_EQ(sosSenderLabel(message, lookup), c.label);
    }
}

TEST_F(ClientOperatorSosPageTest, CardsAreNewestFirstAndShowOnlyTheLinesThatApply) {
    store.upsert(incoming(QStringLiteral("bare"), 1, QStringLiteral("op_9")));
    store.upsert(incoming(QStringLiteral("full"), 2, QStringLiteral("op_7"),
                          {.phone = QStringLiteral(" +79001234567 "),
                           .queueId = QStringLiteral("Q1"),
                           .campaignId = QStringLiteral("camp-out")}));
    directory.publish(
        {.queues = {DirectoryQueue{.id = QStringLiteral("q1"), .title = QStringLiteral("Продажи")}},
         .outboundCampaigns = {
             DirectoryOutboundCampaign{.id = QStringLiteral("camp-out"), .title = QStringLiteral("Весна")}}});
    show();
    EXPECT_EQ(cardOrder(), (QStringList{"full", "bare"}));
    EXPECT_EQ(labelsOf(QStringLiteral("bare")),
              (QStringList{"op_9", "Клиент требует руководителя", "05.03.2024 09:01:07"}));
    EXPECT_EQ(labelsOf(QStringLiteral("full")),
              (QStringList{"op_7", "Клиент требует руководителя", "Кампания: Весна", "Очередь: Продажи",
                           "Телефон: +79001234567", "05.03.2024 09:02:07"}));
    auto *text =
        card(QStringLiteral("full"))
            ->findChild<QLabel *>(ClientOperatorSosPage::cardKeyPrefix + QStringLiteral("full-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(clearAll()->isEnabled());
}

TEST_F(ClientOperatorSosPageTest, AClickReadsAnUnreadCardAndAReadCardStaysAsItIs) {
    store.upsert(incoming(QStringLiteral("unread"), 1, QStringLiteral("op_7")));
    store.upsert(incoming(QStringLiteral("read"), 2, QStringLiteral("op_8"), {}, true));
    show();
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    EXPECT_EQ(card(QStringLiteral("unread"))->background(), colors.accentSoft);
    EXPECT_EQ(card(QStringLiteral("read"))->background(), colors.surface);
    ASSERT_EQ(controller.snapshot().unreadCount(), 1);

    QTest::mouseClick(card(QStringLiteral("read")), Qt::LeftButton, {}, QPoint(40, 10));
    settle();
    EXPECT_EQ(controller.snapshot().unreadCount(), 1);
    QTest::mouseClick(card(QStringLiteral("unread")), Qt::LeftButton, {}, QPoint(40, 10));
    settle();
    EXPECT_EQ(controller.snapshot().unreadCount(), 0);
    EXPECT_EQ(card(QStringLiteral("unread"))->background(), colors.surface);
}

TEST_F(ClientOperatorSosPageTest, DeleteButtonsRemoveOneMessageOrAll) {
    store.upsert(incoming(QStringLiteral("a"), 1, QStringLiteral("op_7")));
    store.upsert(incoming(QStringLiteral("b"), 2, QStringLiteral("op_7")));
    show();
    auto *remove =
        card(QStringLiteral("a"))
            ->findChild<VexoIconButton *>(ClientOperatorSosPage::cardKeyPrefix + QStringLiteral("a-delete"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->props().tooltip, QStringLiteral("Удалить сообщение"));
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(cardOrder(), (QStringList{"b"}));
    QTest::mouseClick(clearAll(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cardOrder().isEmpty());
    EXPECT_TRUE(store.snapshot().messages().isEmpty());
    EXPECT_FALSE(clearAll()->isEnabled());
}

TEST_F(ClientOperatorSosPageTest, ALaterDirectorySnapshotNamesTheSenders) {
    store.upsert(incoming(QStringLiteral("a"), 1, QStringLiteral("op_7"), {.queueId = QStringLiteral("q1")}));
    show();
    EXPECT_EQ(labelsOf(QStringLiteral("a")).mid(0, 3),
              (QStringList{"op_7", "Клиент требует руководителя", "Очередь: q1"}));
    directory.publish(
        {.users = {DirectoryUser{.id = QStringLiteral("OP_7"), .name = QStringLiteral("Анна Петрова")}},
         .queues = {DirectoryQueue{.id = QStringLiteral("q1"), .title = QStringLiteral("Продажи")}}});
    settle();
    EXPECT_EQ(labelsOf(QStringLiteral("a")).mid(0, 3),
              (QStringList{"Анна Петрова", "Клиент требует руководителя", "Очередь: Продажи"}));
}

TEST_F(ClientOperatorSosPageTest, AnotherDirectoryIsFollowedInsteadOfTheFirst) {
    store.upsert(incoming(QStringLiteral("a"), 1, QStringLiteral("op_7")));
    show();
    FakeDirectory other;
    other.publish({.users = {DirectoryUser{.id = QStringLiteral("op_7"), .name = QStringLiteral("Иван")}}});
    page->setDirectory(other);
    settle();
    EXPECT_EQ(labelsOf(QStringLiteral("a")).front(), QStringLiteral("Иван"));
    directory.publish(
        {.users = {DirectoryUser{.id = QStringLiteral("op_7"), .name = QStringLiteral("Старое")}}});
    settle();
    EXPECT_EQ(labelsOf(QStringLiteral("a")).front(), QStringLiteral("Иван"));
    other.publish(
        {.users = {DirectoryUser{.id = QStringLiteral("op_7"), .name = QStringLiteral("Иван Иванов")}}});
    settle();
    EXPECT_EQ(labelsOf(QStringLiteral("a")).front(), QStringLiteral("Иван Иванов"));
    scope.reset();  // the page goes before the other directory
}

TEST_F(ClientOperatorSosPageTest, ASnapshotThatNamesNothingNewKeepsTheCardsAndTheirSelection) {
    store.upsert(incoming(QStringLiteral("a"), 1, QStringLiteral("op_7")));
    show();
    const QPointer<ClientOperatorSosMessageCard> before = card(QStringLiteral("a"));
    directory.publish(
        {.queues = {DirectoryQueue{.id = QStringLiteral("q9"), .title = QStringLiteral("Другая")}}});
    settle();
    EXPECT_EQ(card(QStringLiteral("a")), before.data());
    EXPECT_FALSE(before.isNull());
}

}  // namespace
}  // namespace vexo
