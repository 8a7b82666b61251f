#include "client_operator/shell/client_operator_shell.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <memory>
#include <optional>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

// A page that reads its section's memory when built and writes it when destroyed.
class RememberingPage : public QWidget {
public:
    RememberingPage(QString section, ClientOperatorPageStateStore &memory, int *alive, QWidget *parent)
        : QWidget(parent), section_(std::move(section)), memory_(memory), alive_(alive) {
        restored = memory_.read<QString>(section_, QStringLiteral("filter"));
        filter = restored.value_or(QString());
        ++*alive_;
    }
    ~RememberingPage() override {
        memory_.write(section_, QStringLiteral("filter"), filter);
        --*alive_;
    }

    std::optional<QString> restored;
    QString filter;

private:
    QString section_;
    ClientOperatorPageStateStore &memory_;
    int *alive_;
};

struct Stage {
    explicit Stage(bool queueAdmin, QString route) {
        if (queueAdmin) unread = std::make_shared<async::ValueNotifier<int>>(2);
        shell = new ClientOperatorShell(props(std::move(route)), store);
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), shell);
        scope->resize(1000, 600);
        scope->show();
        scheduler.runUntilIdle();
    }

    ClientOperatorShell::Props props(QString route) {
        const QList<std::pair<QString, QString>> sections{{"favorites", "Избранные номера"},
                                                          {"group-numbers", "Групповые номера"},
                                                          {"contacts", "Контакты"},
                                                          {"tasks", "Задачи"},
                                                          {"call-history", "История вызовов"},
                                                          {"statistics", "Статистика"}};
        ClientOperatorShell::Props result{
            .selectedDestinationId = std::move(route),
            .onDestinationSelected = [this](const QString &id) { picked.append(id); }};
        for (const auto &[id, title] : sections) result.destinations.push_back(destination(id, title));
        if (unread) {
            auto sos = destination(QStringLiteral("sos"), QStringLiteral("SOS сообщения"));
            sos.badge = unread;
            result.destinations.push_back(sos);
        }
        return result;
    }

    ClientOperatorDestination destination(const QString &id, const QString &title) {
        return {.id = id,
                .title = title,
                .builder = [this, id](QWidget *parent, ClientOperatorPageStateStore &memory) -> QWidget * {
                    ++builds;
                    return new RememberingPage(id, memory, &alive, parent);
                }};
    }

    void route(const QString &section) {
        shell->setProps(props(section));
        settle();
    }
    // The selection bar animates on a periodic timer, so time is moved on rather than run dry.
    void settle() {
        scheduler.flushMicrotasks();
        scheduler.advance(std::chrono::seconds(1));
    }
    RememberingPage *page() const { return static_cast<RememberingPage *>(shell->page()); }
    void click(const QString &id) {
        auto *entry = shell->findChild<QWidget *>(QStringLiteral("vexo-adaptive-navigation-") + id);
        ASSERT_NE(entry, nullptr) << id.toStdString();
        QTest::mouseClick(entry, Qt::LeftButton);
        settle();
    }

    async::FakeScheduler scheduler;
    MemoryClientPageStateStore memory;
    MemoryClientOperatorPageStateStore store{memory};
    std::shared_ptr<async::ValueNotifier<int>> unread;
    QStringList picked;
    int builds = 0;
    int alive = 0;
    ClientOperatorShell *shell = nullptr;
    std::unique_ptr<VexoThemeScope> scope;
};

TEST(ClientOperatorShellTest, ShowsSixSectionsOrSevenWithTheSosCounter) {
    Stage plain(false, QStringLiteral("favorites"));
    EXPECT_EQ(plain.shell->navigation()->props().destinations.size(), 6u);
    EXPECT_EQ(plain.shell->findChild<QWidget *>(QStringLiteral("vexo-adaptive-navigation-sos")), nullptr);

    Stage admin(true, QStringLiteral("favorites"));
    const auto &destinations = admin.shell->navigation()->props().destinations;
    ASSERT_EQ(destinations.size(), 7u);
    EXPECT_EQ(destinations.back().label, QStringLiteral("SOS сообщения"));
    const QString badge = QStringLiteral("vexo-adaptive-navigation-badge-sos");
    ASSERT_NE(admin.shell->findChild<QLabel *>(badge), nullptr);
    EXPECT_EQ(admin.shell->findChild<QLabel *>(badge)->text(), QStringLiteral("2"));
    admin.unread->setValue(5);
    admin.scheduler.runUntilIdle();
    EXPECT_EQ(admin.shell->findChild<QLabel *>(badge)->text(), QStringLiteral("5"));
    const auto &props = admin.shell->navigation()->props();
    EXPECT_EQ(props.expandedBreakpoint, 840);
    EXPECT_EQ(props.expandedWidth, 220);
    EXPECT_EQ(props.collapsedWidth, 44);
}

TEST(ClientOperatorShellTest, TheRouteSelectsAndAPickOfAnotherSectionCallsBack) {
    Stage stage(false, QStringLiteral("statistics"));
    EXPECT_EQ(stage.shell->navigation()->props().selectedIndex, 5);
    stage.click(QStringLiteral("statistics"));
    EXPECT_TRUE(stage.picked.isEmpty());
    stage.click(QStringLiteral("contacts"));
    EXPECT_EQ(stage.picked, QStringList{"contacts"});
    EXPECT_EQ(stage.shell->navigation()->props().selectedIndex, 5);  // until the host routes there
}

TEST(ClientOperatorShellTest, AnUnknownSectionShowsTheFirstWithoutRouting) {
    Stage stage(false, QStringLiteral("sos"));
    EXPECT_EQ(stage.shell->selectedIndex(), 0);
    EXPECT_EQ(stage.builds, 1);
    EXPECT_TRUE(stage.picked.isEmpty());
    EXPECT_EQ(stage.shell->props().selectedDestinationId, QStringLiteral("sos"));
}

TEST(ClientOperatorShellTest, OnlyTheSelectedPageExistsAndItsMemoryOutlivesIt) {
    Stage stage(false, QStringLiteral("call-history"));
    ASSERT_NE(stage.page(), nullptr);
    EXPECT_EQ(stage.page()->restored, std::nullopt);
    stage.page()->filter = QStringLiteral("missed");
    QPointer<QWidget> first = stage.shell->page();

    stage.route(QStringLiteral("call-history"));  // the same section: the page stays
    EXPECT_EQ(stage.shell->page(), first.data());
    EXPECT_EQ(stage.builds, 1);

    stage.route(QStringLiteral("statistics"));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(stage.alive, 1);
    EXPECT_EQ(stage.builds, 2);

    stage.route(QStringLiteral("call-history"));
    EXPECT_EQ(stage.alive, 1);
    ASSERT_NE(stage.page(), nullptr);
    EXPECT_EQ(stage.page()->restored, QStringLiteral("missed"));
}

}  // namespace
}  // namespace vexo
