#include "client_supervisor/shell/client_supervisor_shell.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "client_supervisor/shell/client_supervisor_destination.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Route = ClientSupervisorRoute;

// A page that counts how often it was built and keeps every route it was handed afterwards.
class ProbePage : public QLabel, public ClientSupervisorRouteAware {
public:
    ProbePage(const Route &route, int &built, QWidget *parent) : QLabel(parent), built_(route) {
        setObjectName(u"probe:"_s + route.toApplicationRoute().toUri());
        ++built;
    }
    void setRoute(const Route &route) override { handed.push_back(route); }

    Route built_;
    std::vector<Route> handed;
};

// The shell as the host drives it: every navigation becomes the shell's next route.
struct Stage {
    explicit Stage(Route route) : scope(VexoThemeData::defaultLight()) {
        shell = new ClientSupervisorShell(props(std::move(route)));
        scope.setChild(shell);
        scope.resize(1100, 700);
        scope.show();
    }
    ClientSupervisorShell::Props props(Route route) {
        return {.route = std::move(route),
                .onNavigate =
                    [this](const ClientApplicationRoute &to) {
                        navigated.push_back(to.toUri());
                        go(Route::fromApplicationRoute(to));
                    },
                .onOpenDestination = [this](const QString &id) { opened.push_back(id); },
                .buildPage = [this](QWidget *parent, const Route &route) -> QWidget * {
                    return new ProbePage(route, built, parent);
                }};
    }
    void go(Route route) { shell->setProps(props(std::move(route))); }
    ProbePage *page() const { return dynamic_cast<ProbePage *>(shell->page()); }
    void click(int index) {
        ASSERT_NE(shell->navigation(), nullptr);
        shell->navigation()->props().onDestinationSelected(index);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VexoThemeScope scope;
    ClientSupervisorShell *shell = nullptr;
    int built = 0;
    std::vector<QString> navigated;
    std::vector<QString> opened;
};

TEST(ClientSupervisorShell, ShowsTheEightSectionsAndSelectsTheRoutesOne) {
    Stage stage(Route::root(u"outbound-campaigns"_s));
    const auto &destinations = stage.shell->navigation()->props().destinations;
    const std::vector<std::pair<QString, QString>> expected{
        {u"outbound-campaigns"_s, u"Исходящие кампании"_s},
        {u"inbound-campaigns"_s, u"Входящие кампании"_s},
        {u"group-numbers"_s, u"Групповые номера"_s},
        {u"tasks"_s, u"Задачи"_s},
        {u"departments"_s, u"Подразделения"_s},
        {u"group-number-limits"_s, u"Лимит звонков"_s},
        {u"call-history"_s, u"История вызовов"_s},
        {u"status-history"_s, u"История статусов"_s}};
    ASSERT_EQ(destinations.size(), expected.size());
    QSet<char16_t> glyphs;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(destinations[i].id, expected[i].first);
        EXPECT_EQ(destinations[i].label, expected[i].second);
        EXPECT_TRUE(VexoIcon::has(destinations[i].icon)) << i;
        EXPECT_FALSE(destinations[i].badgeCount) << i;
        glyphs.insert(destinations[i].icon);
    }
    EXPECT_EQ(glyphs.size(), 8);
    EXPECT_EQ(destinations[6].icon, VexoIcon::history);
    const auto &props = stage.shell->navigation()->props();
    EXPECT_EQ(props.expandedBreakpoint, 840);
    EXPECT_EQ(props.compactBreakpoint, 640);
    EXPECT_EQ(props.expandedWidth, 220);
    EXPECT_EQ(props.collapsedWidth, 44);
    EXPECT_EQ(props.itemHeight, 30);

    const struct {
        Route route;
        int index;
    } cases[] = {
        {Route::taskDetail(u"42"_s), 3},       {Route::userDetail(u"d1"_s, u"u1"_s), 4},
        {Route::root(u"status-history"_s), 7}, {Route::groupNumberDetail(u"g1"_s), 2},
        {Route::root(u"call-history"_s), 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route.toString().toStdString());
        stage.go(c.route);
        EXPECT_EQ(stage.shell->selectedIndex(), c.index);
        EXPECT_EQ(stage.shell->navigation()->props().selectedIndex, c.index);
        ASSERT_NE(stage.page(), nullptr);
        EXPECT_EQ(stage.page()->built_, c.route);
    }
}

TEST(ClientSupervisorShell, ACreatorOrAnEditorFillsTheAreaWithoutTheNavigation) {
    Stage stage(Route::taskEdit(u"7"_s));
    EXPECT_EQ(stage.shell->navigation(), nullptr);
    ASSERT_NE(stage.page(), nullptr);
    EXPECT_EQ(stage.page()->built_, Route::taskEdit(u"7"_s));
    auto *surface = stage.shell->findChild<QWidget *>(u"client-supervisor-editor-surface"_s);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isAncestorOf(stage.page()));
    EXPECT_EQ(surface->size(), stage.shell->size());

    stage.go(Route::taskDetail(u"7"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(stage.shell->navigation(), nullptr);
    EXPECT_EQ(stage.shell->navigation()->props().selectedIndex, 3) << "Задачи";
    EXPECT_EQ(stage.page()->built_, Route::taskDetail(u"7"_s));
    EXPECT_TRUE(stage.shell->navigation()->isAncestorOf(stage.page()));
    EXPECT_EQ(stage.shell->findChild<QWidget *>(u"client-supervisor-editor-surface"_s), nullptr);

    stage.go(Route::outboundCampaignCreate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage.shell->navigation(), nullptr);
    EXPECT_EQ(stage.built, 3);
}

TEST(ClientSupervisorShell, PickingAnEntryStaysGoesToTheListOrOpensTheSection) {
    Stage stage(Route::root(u"tasks"_s));
    stage.click(3);
    EXPECT_TRUE(stage.navigated.empty()) << "the selected entry on its list";
    EXPECT_TRUE(stage.opened.empty());
    EXPECT_EQ(stage.built, 1);

    stage.go(Route::taskDetail(u"42"_s));
    stage.click(3);
    ASSERT_EQ(stage.navigated.size(), 1u);
    EXPECT_EQ(stage.navigated.back(), u"/app/supervisor/tasks"_s) << "the selected entry below its list";
    EXPECT_EQ(stage.page()->built_, Route::root(u"tasks"_s));

    stage.go(Route::outboundCampaignDetail(u"c1"_s));
    stage.click(3);
    EXPECT_EQ(stage.opened, std::vector<QString>{u"tasks"_s}) << "another section, at its remembered route";
    EXPECT_EQ(stage.navigated.size(), 1u);

    stage.go(Route::userDetail(u"d1"_s, u"u1"_s));
    stage.click(4);
    EXPECT_EQ(stage.navigated.back(), u"/app/supervisor/departments"_s);
}

TEST(ClientSupervisorShell, TheDepartmentsPageStaysAcrossItsRoutesWhileOtherKeysBuildAnew) {
    Stage stage(Route::root(u"departments"_s));
    auto *first = stage.page();
    ASSERT_NE(first, nullptr);
    const std::vector<Route> moves{Route::departmentDetail(u"d1"_s), Route::userDetail(u"d1"_s, u"u9"_s),
                                   Route::root(u"departments"_s)};
    for (const auto &route : moves) stage.go(route);
    EXPECT_EQ(stage.built, 1);
    EXPECT_EQ(stage.page(), first);
    EXPECT_EQ(first->handed, moves);
    EXPECT_EQ(ClientSupervisorShell::pageKey(Route::userDetail(u"d1"_s, u"u9"_s)),
              u"supervisor/departments"_s);

    stage.go(Route::taskDetail(u"42"_s));
    EXPECT_EQ(stage.built, 2);
    EXPECT_EQ(ClientSupervisorShell::pageKey(Route::taskDetail(u"42"_s)),
              u"/app/supervisor/tasks/queue/42"_s);
    QPointer<ProbePage> task = stage.page();
    stage.go(Route::taskDetail(u"42"_s));
    EXPECT_EQ(stage.page(), task.data()) << "the same route keeps its page";
    stage.go(Route::taskDetail(u"43"_s));
    EXPECT_TRUE(task.isNull()) << "the old page is gone";
    EXPECT_EQ(stage.built, 3);
}

}  // namespace
}  // namespace vexo
