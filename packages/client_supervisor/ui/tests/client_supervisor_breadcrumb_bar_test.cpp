#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "vexo_ui/controls/vexo_breadcrumb_bar.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

ClientApplicationRoute supervisor(const char *section, QStringList segments = {}) {
    return ClientApplicationRoute(QStringLiteral("supervisor"), QString::fromLatin1(section),
                                  std::move(segments));
}

// The bar of the given crumbs, 600 wide, with every navigation it asks for.
struct Stage {
    explicit Stage(std::vector<ClientSupervisorBreadcrumb> crumbs)
        : scope(VexoThemeData::defaultLight()),
          bar(new ClientSupervisorBreadcrumbBar(
              {.breadcrumbs = std::move(crumbs), .onNavigate = [this](const ClientApplicationRoute &route) {
                   navigated.push_back(route.toUri());
               }})) {
        scope.setChild(bar);
        scope.resize(600, 40);
        scope.show();
    }
    QWidget *find(const QString &key) const { return bar->findChild<QWidget *>(key); }
    QWidget *item(int i) const { return find(QStringLiteral("client-supervisor-breadcrumb-%1").arg(i)); }
    QWidget *cursor(int i) const {
        return find(QStringLiteral("client-supervisor-breadcrumb-cursor-%1").arg(i));
    }
    VexoBreadcrumbLabel *label(int i) const { return item(i)->findChild<VexoBreadcrumbLabel *>(); }

    VexoThemeScope scope;
    ClientSupervisorBreadcrumbBar *bar;
    std::vector<QString> navigated;
};

TEST(ClientSupervisorBreadcrumbBarTest, OneCrumbIsTheCurrentPageInPrimaryTextAndIgnoresPresses) {
    Stage stage({{QStringLiteral("Задачи"), supervisor("tasks")}});
    EXPECT_EQ(stage.bar->objectName(), QStringLiteral("client-supervisor-breadcrumbs"));
    EXPECT_EQ(stage.bar->height(), 32);
    ASSERT_NE(stage.item(0), nullptr);
    ASSERT_NE(stage.cursor(0), nullptr);
    EXPECT_EQ(stage.label(0)->textColor(), VexoThemeData::defaultLight().colorScheme().textPrimary);
    EXPECT_EQ(stage.cursor(0)->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(stage.cursor(0), Qt::LeftButton);
    QTest::mouseClick(stage.item(0), Qt::LeftButton);
    EXPECT_TRUE(stage.navigated.empty());
}

TEST(ClientSupervisorBreadcrumbBarTest, EarlierCrumbsNavigateUnlessTheyNameTheCurrentPage) {
    const ClientApplicationRoute task = supervisor("tasks", {QStringLiteral("queue"), QStringLiteral("7")});
    Stage stage({{QStringLiteral("Задачи"), supervisor("tasks")},
                 {QStringLiteral("Обзвон"), task},  // the same page under another label
                 {QStringLiteral("Группы"), supervisor("group-numbers")},
                 {QStringLiteral("Обзвон должников"), task}});
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(stage.cursor(i), nullptr);
        // The cursor region covers the label.
        EXPECT_EQ(stage.cursor(i)->size(), stage.label(i)->size());
        const bool last = i == 3;
        EXPECT_EQ(stage.label(i)->textColor(), last ? colors.textPrimary : colors.textSecondary);
        EXPECT_EQ(stage.cursor(i)->cursor().shape(), last ? Qt::ArrowCursor : Qt::PointingHandCursor);
        QTest::mouseClick(stage.cursor(i), Qt::LeftButton);
    }
    EXPECT_EQ(stage.navigated, (std::vector<QString>{QStringLiteral("/app/supervisor/tasks"),
                                                     QStringLiteral("/app/supervisor/group-numbers")}));
}

TEST(ClientSupervisorBreadcrumbBarTest, NewCrumbsReplaceTheOldOnes) {
    Stage stage({{QStringLiteral("Задачи"), supervisor("tasks")}});
    stage.bar->setProps(
        {.breadcrumbs = {{QStringLiteral("Кампании"), supervisor("outbound-campaigns")},
                         {QStringLiteral("Весна"), supervisor("outbound-campaigns", {QStringLiteral("s")})}},
         .onNavigate = [&stage](const ClientApplicationRoute &r) { stage.navigated.push_back(r.toUri()); }});
    ASSERT_NE(stage.item(1), nullptr);
    EXPECT_EQ(stage.label(0)->props().text, QStringLiteral("Кампании"));
    QTest::mouseClick(stage.item(0), Qt::LeftButton);
    EXPECT_EQ(stage.navigated, (std::vector<QString>{QStringLiteral("/app/supervisor/outbound-campaigns")}));
}

}  // namespace
}  // namespace vexo
