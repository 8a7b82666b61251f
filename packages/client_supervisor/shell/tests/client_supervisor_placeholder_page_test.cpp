#include "client_supervisor/shell/client_supervisor_placeholder_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_breadcrumb_bar.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Route = ClientSupervisorRoute;
using Page = ClientSupervisorPlaceholderPage;

struct Stage {
    explicit Stage(Route route) : scope(VexoThemeData::defaultLight()) {
        page = new Page(
            {.route = std::move(route),
             .onNavigate = [this](const ClientApplicationRoute &to) { navigated.push_back(to.toUri()); },
             .onClose = [this] { ++closes; }});
        scope.setChild(page);
        scope.resize(900, 600);
        scope.show();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    QString text(const QString &key) const {
        auto *block = find<ClientSupervisorTextBlock>(key);
        return block ? block->props().text : u"<none>"_s;
    }
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    VexoThemeScope scope;
    Page *page = nullptr;
    std::vector<QString> navigated;
    int closes = 0;
};

TEST(ClientSupervisorPlaceholderPage, EachRouteShowsItsHeaderAndContext) {
    const struct {
        Route route;
        QString title;  // "" where breadcrumbs stand instead
        QStringList crumbs;
        QString context;
        bool close;
    } cases[] = {
        {Route::taskEdit(u"7"_s), u"Редактирование: Задачи"_s, {}, u"Редактирование · ID: 7"_s, true},
        {Route::outboundCampaignCreate(), u"Создание: Исходящие кампании"_s, {}, u"Создание"_s, true},
        {Route::root(u"group-number-limits"_s), u"Лимит звонков"_s, {}, u"Список"_s, false},
        {Route::taskDetail(u"42"_s), u""_s, {u"Задачи"_s, u"ID: 42"_s}, u"ID: 42"_s, false},
        {Route::userDetail(u"d1"_s, u"u9"_s),
         u""_s,
         {u"Подразделения"_s, u"Подразделение: d1"_s, u"Пользователь: u9"_s},
         u"Подразделение: d1 · пользователь: u9"_s,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route.toString().toStdString());
        Stage stage(c.route);
        EXPECT_EQ(stage.text(Page::contextKey), c.context);
        EXPECT_EQ(stage.text(u"client-supervisor-placeholder-text"_s), u"Раздел в разработке"_s);
        if (c.title.isEmpty()) {
            EXPECT_EQ(stage.find(Page::titleKey), nullptr);
            auto *bar = stage.find<ClientSupervisorBreadcrumbBar>(u"client-supervisor-breadcrumbs"_s);
            ASSERT_NE(bar, nullptr);
            QStringList labels;
            for (const auto &crumb : bar->props().breadcrumbs) labels << crumb.label;
            EXPECT_EQ(labels, c.crumbs);
        } else {
            EXPECT_EQ(stage.text(Page::titleKey), c.title);
            EXPECT_EQ(stage.find(Page::titleKey)->height(), 36);
            EXPECT_EQ(stage.find(u"client-supervisor-breadcrumbs"_s), nullptr);
        }
        auto *close = stage.find<VexoButton>(Page::closeKey);
        ASSERT_EQ(close != nullptr, c.close);
        if (close) {
            EXPECT_EQ(close->props().text, u"Закрыть"_s);
            QTest::mouseClick(close, Qt::LeftButton);
            EXPECT_EQ(stage.closes, 1);
            EXPECT_GT(close->mapTo(stage.page, QPoint()).x(), 700) << "at the right";
        }
        EXPECT_TRUE(stage.navigated.empty());
    }
}

TEST(ClientSupervisorPlaceholderPage, AUsersCrumbsLeadUpAndTheLastOneStays) {
    Stage stage(Route::userDetail(u"d1"_s, u"u9"_s));
    const auto press = [&](int index) {
        auto *cursor = stage.find(u"client-supervisor-breadcrumb-cursor-%1"_s.arg(index));
        ASSERT_NE(cursor, nullptr);
        QTest::mouseClick(cursor, Qt::LeftButton, {}, QPoint(2, cursor->height() / 2));
        stage.settle();
    };
    press(2);
    EXPECT_TRUE(stage.navigated.empty()) << "the current page";
    press(1);
    press(0);
    EXPECT_EQ(stage.navigated, (std::vector<QString>{u"/app/supervisor/departments/department/d1"_s,
                                                     u"/app/supervisor/departments"_s}));
}

TEST(ClientSupervisorPlaceholderPage, ANewRouteShowsInPlace) {
    Stage stage(Route::departmentDetail(u"d1"_s));
    EXPECT_EQ(stage.text(Page::contextKey), u"ID: d1"_s);
    stage.page->setRoute(Route::userDetail(u"d1"_s, u"u9"_s));
    stage.settle();
    EXPECT_EQ(stage.text(Page::contextKey), u"Подразделение: d1 · пользователь: u9"_s);
    EXPECT_EQ(stage.page->findChildren<ClientSupervisorBreadcrumbBar *>().size(), 1);
    stage.page->setRoute(Route::root(u"departments"_s));
    stage.settle();
    EXPECT_EQ(stage.text(Page::titleKey), u"Подразделения"_s);
}

}  // namespace
}  // namespace vexo
