#include "vexo_ui/filters/vexo_grouped_choice_model.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using Group = ClientFilterOptionGroup;

ClientFilterOption person(const QString &label, const QString &value, QList<Group> path,
                          const QString &searchText = {}) {
    return ClientFilterOption(label, value, {.groupPath = std::move(path), .searchText = searchText});
}

const Group sales("sales", "Продажи");
const Group north("north", "Север");
const Group south("south", "Юг");
const Group support("support", "Поддержка");

// Ten people over three levels: Продажи > Север, Юг; Поддержка; and one without a group.
QList<ClientFilterOption> staff() {
    return {
        person("Иванов", "u1", {sales}),
        person("Петров", "u2", {sales, north}),
        person("Семенов", "u3", {sales, north}, "101"),
        person("Сидоров", "u4", {sales, south}),
        person("Орлова", "u5", {sales, south}),
        person("Кузнецов", "u6", {support}),
        person("Смирнова", "u7", {support}),
        person("Попов", "u8", {}),
        person("Лебедев", "u9", {support}),
        person("Новиков", "u10", {sales, south}),
    };
}

// The groups in tree order, each as "id:depth:own options:subtree".
QStringList treeOf(const VexoGroupedChoiceModel &model) {
    QStringList tree;
    for (const VexoChoiceGroup *group : model.groups()) {
        QStringList own;
        for (const VexoChoiceOption *option : group->options) own.append(option->value());
        tree.append(QStringLiteral("%1:%2:%3:%4")
                        .arg(group->id)
                        .arg(group->depth)
                        .arg(own.join(u','))
                        .arg(group->subtreeSize()));
    }
    return tree;
}

QString allLabel(const VexoGroupedChoiceModel &model) {
    return QStringLiteral("Все (%1/%2)").arg(model.selectedCount()).arg(model.options().size());
}

struct Construction {
    const char *name;
    QList<ClientFilterOption> options;
    QStringList selected;
    QStringList tree;
    QString all;
};

TEST(GroupedChoiceModelTest, BuildsTheTreeFromThePaths) {
    async::FakeScheduler scheduler;
    const Construction cases[] = {
        {"ungrouped options gather where the first of them was met",
         {person("А", "a", {sales}), person("Б", "b", {}), person("В", "c", {support}), person("Г", "d", {})},
         {},
         {"sales:0:a:1", ":0:b,d:2", "support:0:c:1"},
         "Все (0/4)"},
        {"a repeated value is ignored",
         {person("А", "a", {sales}), person("А2", "a", {support}), person("Б", "b", {sales})},
         {"a"},
         {"sales:0:a,b:2"},
         "Все (1/2)"},
        {"a selected value that matches no option is dropped",
         {person("А", "a", {sales}), person("Б", "b", {sales})},
         {"ghost", "b"},
         {"sales:0:a,b:2"},
         "Все (1/2)"},
        {"a group met under another parent stays under its first",
         {person("А", "a", {sales, north}), person("Б", "b", {support, north}), person("В", "c", {support})},
         {},
         {"sales:0::2", "north:1:a,b:2", "support:0:c:1"},
         "Все (0/3)"},
        {"a path that repeats an id ends before the repetition",
         {person("А", "a", {sales, north, sales, south})},
         {"a"},
         {"sales:0::1", "north:1:a:1"},
         "Все (1/1)"},
        {"options in a run share their path's groups only as far as the ids agree",
         {person("А", "a", {sales, north}), person("Б", "b", {sales, north, sales}),
          person("В", "c", {sales, south}), person("Г", "d", {support, north})},
         {"b", "d"},
         {"sales:0::4", "north:1:a,b,d:3", "south:1:c:1", "support:0::0"},
         "Все (2/4)"},
    };
    for (const Construction &c : cases) {
        SCOPED_TRACE(c.name);
        VexoGroupedChoiceModel model(c.options, c.selected);
        EXPECT_EQ(treeOf(model), c.tree);
        EXPECT_EQ(allLabel(model), c.all);
    }
}

TEST(GroupedChoiceModelTest, KeepsSubtreesContiguousAndCountsTheSelectionPerGroup) {
    async::FakeScheduler scheduler;
    VexoGroupedChoiceModel model(staff(), {"u3", "u10", "u8"});
    EXPECT_EQ(treeOf(model), (QStringList{"sales:0:u1:6", "north:1:u2,u3:2", "south:1:u4,u5,u10:3",
                                          "support:0:u6,u7,u9:3", ":0:u8:1"}));
    EXPECT_EQ(model.groupById("sales")->selectedCount, 2);
    EXPECT_EQ(model.groupById("north")->selectedCount, 1);
    EXPECT_EQ(model.groupById("")->selectedCount, 1);
    EXPECT_EQ(model.groupById("")->label, "Без группы");
    EXPECT_EQ(model.options()[2]->pathLabel, "Продажи / Север");
    EXPECT_EQ(model.selectedValues().values(), (QStringList{"u3", "u10", "u8"}));
}

TEST(GroupedChoiceModelTest, EachOptionShowsTheLabelsOfItsOwnPath) {
    async::FakeScheduler scheduler;
    const VexoGroupedChoiceModel model(
        {person("А", "a", {sales, north}), person("Б", "b", {sales, Group("north", "Север-2")}),
         ClientFilterOption("В", "c", {.groupLabel = "Особая", .groupPath = {sales, north}}),
         person("Г", "d", {sales, north})},
        {});
    QStringList labels;
    for (const VexoChoiceOption *option : model.options()) labels.append(option->pathLabel);
    EXPECT_EQ(labels, (QStringList{"Продажи / Север", "Продажи / Север-2", "Особая", "Продажи / Север"}));
}

enum class Step { option, optionOff, group, all, clear };
struct Toggle {
    Step step;
    QString target;
};

struct Toggling {
    const char *name;
    QStringList selected;
    std::vector<Toggle> steps;
    QStringList values;  // in the order they were ticked
    // Boxes of sales, north, south, support, "" and all: "-" unticked, "x" ticked, "~" indeterminate.
    QString boxes;
};

QString boxesOf(const VexoGroupedChoiceModel &model) {
    const auto mark = [](Qt::CheckState state) {
        return state == Qt::Checked ? u'x' : state == Qt::Unchecked ? u'-' : u'~';
    };
    QString boxes;
    for (const char *id : {"sales", "north", "south", "support", ""})
        boxes += mark(VexoGroupedChoiceModel::groupState(*model.groupById(QString::fromLatin1(id))));
    return boxes + mark(model.allState());
}

TEST(GroupedChoiceModelTest, TogglesOptionsGroupsAndEverything) {
    async::FakeScheduler scheduler;
    const Toggling cases[] = {
        {"one option makes its ancestors indeterminate", {}, {{Step::option, "u2"}}, {"u2"}, "~~---~"},
        {"the last option of a group ticks it", {"u2"}, {{Step::option, "u3"}}, {"u2", "u3"}, "~x---~"},
        {"an option off again", {"u2", "u3"}, {{Step::optionOff, "u2"}}, {"u3"}, "~~---~"},
        {"an unknown option does nothing", {}, {{Step::option, "ghost"}}, {}, "------"},
        {"a partly selected group's box clears its subtree",
         {"u8", "u4"},
         {{Step::group, "sales"}},
         {"u8"},
         "----x~"},
        {"an empty group's box selects its subtree, sub-groups included",
         {},
         {{Step::group, "sales"}},
         {"u1", "u2", "u3", "u4", "u5", "u10"},
         "xxx--~"},
        {"a sub-group's box turns its parent indeterminate, then ticked",
         {"u1", "u2", "u3"},
         {{Step::group, "south"}},
         {"u1", "u2", "u3", "u4", "u5", "u10"},
         "xxx--~"},
        {"a sub-group cleared leaves its parent indeterminate",
         {},
         {{Step::group, "sales"}, {Step::group, "north"}},
         {"u1", "u4", "u5", "u10"},
         "~-x--~"},
        {"all with any option selected clears everything", {"u7"}, {{Step::all, ""}}, {}, "------"},
        {"all with none selected selects everything",
         {},
         {{Step::all, ""}},
         {"u1", "u2", "u3", "u4", "u5", "u10", "u6", "u7", "u9", "u8"},
         "xxxxxx"},
        {"clear", {"u1", "u6"}, {{Step::clear, ""}}, {}, "------"},
        {"ticking keeps its order", {}, {{Step::option, "u9"}, {Step::option, "u1"}}, {"u9", "u1"}, "~--~-~"},
    };
    for (const Toggling &c : cases) {
        SCOPED_TRACE(c.name);
        VexoGroupedChoiceModel model(staff(), c.selected);
        for (const Toggle &toggle : c.steps) {
            switch (toggle.step) {
                case Step::option:
                    model.toggleOption(toggle.target, true);
                    break;
                case Step::optionOff:
                    model.toggleOption(toggle.target, false);
                    break;
                case Step::group:
                    model.toggleGroup(*model.groupById(toggle.target));
                    break;
                case Step::all:
                    model.toggleAll();
                    break;
                case Step::clear:
                    model.clear();
                    break;
            }
        }
        EXPECT_EQ(model.selectedValues().values(), c.values);
        EXPECT_EQ(boxesOf(model), c.boxes);
        EXPECT_EQ(model.selectedCount(), c.values.size());
    }
}

TEST(GroupedChoiceModelTest, TellsListenersOnceOfEachChangeAndNobodyOfANoOp) {
    async::FakeScheduler scheduler;
    VexoGroupedChoiceModel model(staff(), {});
    int told = 0;
    auto subscription = model.changes().listen([&told](const VexoGroupedChoiceChange &) { ++told; });
    model.search("Иванов");
    EXPECT_EQ(told, 1);
    model.search(" ИВАНОВ ");   // the same query once normalised
    model.setSearching(false);  // unchanged
    EXPECT_EQ(told, 1);
    model.setCurrentGroup(model.groupById("north"));
    model.setCurrentGroup(model.groupById("north"));
    EXPECT_EQ(told, 2);
    model.toggleOption("u2", true);
    model.toggleOption("u2", true);
    EXPECT_EQ(told, 3);
    model.toggleGroup(*model.groupById("sales"));
    EXPECT_EQ(told, 4);
    model.clear();
    model.clear();
    EXPECT_EQ(told, 4);  // the group's box had already cleared the only selection
    model.toggleAll();
    EXPECT_EQ(told, 5);
}

TEST(GroupedChoiceModelTest, SearchesLabelsValuesAndSearchTextsButNotGroupNames) {
    async::FakeScheduler scheduler;
    const QList<ClientFilterOption> options = staff() + QList<ClientFilterOption>{
                                                            person("Продажный", "u11", {support}),
                                                        };
    VexoGroupedChoiceModel model(options, {});
    const auto found = [&model](const QString &query) {
        model.search(query);
        QStringList values;
        for (const VexoChoiceOption *option : model.visibleOptions()) values.append(option->value());
        return values;
    };
    EXPECT_EQ(found(" ИВАНОВ "), QStringList{"u1"});
    EXPECT_EQ(found("Семёнов"), QStringList{"u3"});
    EXPECT_EQ(found("101"), QStringList{"u3"});
    EXPECT_EQ(found("u10"), QStringList{"u10"});
    EXPECT_EQ(found("продаж"), QStringList{"u11"});
    EXPECT_EQ(found("нет такого"), QStringList{});
    EXPECT_EQ(found(""), (QStringList{"u1", "u2", "u3", "u4", "u5", "u10", "u6", "u7", "u9", "u11", "u8"}));
    model.setSearching(true);
    model.search("Попов");
    model.setSearching(false);
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(model.visibleOptions().size(), options.size());
}

}  // namespace
}  // namespace vexo
