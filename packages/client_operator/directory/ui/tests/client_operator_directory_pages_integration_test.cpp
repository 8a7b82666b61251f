// The contacts and favourites pages over the real directory, presence and favourites repositories
// against the node Connect test server, serving a generated directory of 2,000 users and a presence
// stream that moves them all from one presence to the next.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "client_application/page_state/client_page_state_store.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_directory_entry_row.h"
#include "client_operator/directory/ui/client_operator_favorites_page.h"
#include "client_operator/directory/ui/client_operator_presence_dot.h"
#include "client_operator/directory/ui/testing/client_operator_directory_ui_fakes.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"
#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString saveData = QStringLiteral("/vexo.v1alpha6.OperatorService/SaveData");

// The generator's scenario: the directory and a stream of three runs over every user (available,
// busy, away), 2,000 updates a second.
Json generatedScenario() {
    QProcess node;
    node.start(QStringLiteral(VEXO_NODE),
               {QStringLiteral(VEXO_DIRECTORY_GENERATOR), "--seed", "5", "--users", "2000",
                "--presence-per-second", "2000", "--presence-count", "6000"});
    EXPECT_TRUE(node.waitForFinished(30'000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return Json::parse(node.readAllStandardOutput().toStdString());
}

class DirectoryPagesIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    DirectoryPagesIntegration() {
        const Json scenario = generatedScenario();
        for (const auto &[path, steps] : scenario.items())
            bench.setSteps(QString::fromStdString(path), steps);
        bench.setSteps(saveData, Json::array({{{"response", {{"revision", 1}}}}}));
        const auto loaded = bench.wait(directory->load(
            DirectoryLoadRequest({.resources = QList{DirectoryResource::users, DirectoryResource::departments,
                                                     DirectoryResource::queues}})));
        EXPECT_TRUE(loaded.hasValue() && loaded.value().isSuccess());
        dependencies.directory = directory;
        dependencies.favoritesRepository = favorites;
        dependencies.presenceMonitor = monitor;
    }
    ~DirectoryPagesIntegration() override {
        delete page;
        bench.wait(monitor->close()).ignore();
        bench.wait(favorites->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    template <class Page>
    Page *open() {
        delete page;
        auto *opened = new Page(
            {.dependencies = dependencies, .currentUserId = "u-0", .pageStateStore = &store}, window.scope);
        page = opened;
        opened->setGeometry(0, 0, 800, 600);
        opened->show();
        return opened;
    }
    ClientOperatorDirectoryEntryRow *row(const QString &key) const {
        return qobject_cast<ClientOperatorDirectoryEntryRow *>(page->list()->rowForKey(key));
    }
    QString dotOf(const QString &key) const {
        auto *bound = row(key);
        return bound ? bound->dot()->look().label : QString();
    }

    ApiTestBench bench;
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiOperatorFavoritesRepository> favorites =
        std::make_shared<VexoApiOperatorFavoritesRepository>(bench.scheduler(), bench.transport(), 15s);
    std::shared_ptr<VexoManagedPresenceMonitor> monitor = std::make_shared<VexoManagedPresenceMonitor>(
        std::make_shared<VexoApiPresenceGateway>(bench.transport()), bench.scheduler());
    ClientOperatorDependencies dependencies;
    MemoryClientPageStateStore pageStates;
    MemoryClientOperatorPageStateStore store{pageStates};
    directory_ui_testing::ThemedWindow window{{800, 600}};
    ClientOperatorDirectoryPage *page = nullptr;
};

TEST_F(DirectoryPagesIntegration, TheDotsFollowThePresenceStream) {
    auto *contacts = open<ClientOperatorContactsPage>();
    ASSERT_EQ(directory->snapshot().users().size(), 2000);
    contacts->changeQuery(QStringLiteral("Иванов"));
    ASSERT_FALSE(contacts->list()->boundRows().empty());
    const QString key = contacts->list()->boundRows().front()->objectName();
    const bool blocked = row(key)->props().entry->blocked;
    ASSERT_FALSE(blocked) << "the first match of this seed is not blocked";
    EXPECT_TRUE(bench.runUntil([&] { return dotOf(key) == QStringLiteral("Готов"); }, 10s))
        << dotOf(key).toStdString();
    EXPECT_TRUE(bench.runUntil([&] { return dotOf(key) == QStringLiteral("Вызов"); }, 10s))
        << dotOf(key).toStdString();
    EXPECT_TRUE(bench.runUntil([&] { return dotOf(key) == QStringLiteral("Перерыв"); }, 10s))
        << dotOf(key).toStdString();
}

TEST_F(DirectoryPagesIntegration, AddingAFavouriteSavesItAndTheFavouritesPageListsIt) {
    auto *contacts = open<ClientOperatorContactsPage>();
    contacts->changeQuery(QStringLiteral("Петров"));
    ASSERT_TRUE(bench.runUntil([&] { return !contacts->list()->boundRows().empty(); }));
    auto *target = row(contacts->list()->boundRows().front()->objectName());
    ASSERT_NE(target, nullptr);
    const QString id = target->props().entry->id;
    QTest::mouseRelease(target, Qt::RightButton, {}, target->rect().center());
    ASSERT_TRUE(bench.runUntil([&] { return target->menu().content() != nullptr; }));
    QWidget *add = target->menu().content()->findChild<QWidget *>("client-operator-directory-menu-favorite");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(saveData).size() == 1; }));
    EXPECT_EQ(bench.requests(saveData)[0]["fields"]["value"]["favoriteUserIds"],
              Json::array({id.toStdString()}));

    ASSERT_TRUE(bench.runUntil([&] { return !contacts->favorites().state().pendingUserIds.contains(id); }));
    open<ClientOperatorFavoritesPage>();
    EXPECT_TRUE(bench.runUntil([&] { return page->list()->rowForKey("favorite-user-" + id) != nullptr; }));
}

}  // namespace
}  // namespace vexo
