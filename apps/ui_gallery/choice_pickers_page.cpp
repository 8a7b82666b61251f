// The choice pickers' specimens: the grouped picker in its three looks, the flat multiple-choice
// flyout in the states that change its layout, and the single-choice menus. The flyouts are shown
// as their panels stand once open; states are reached as a user reaches them (ticks and typing).

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "apps/ui_gallery/gallery_page.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/filters/vexo_grouped_choice_picker.h"
#include "vexo_ui/filters/vexo_multiple_choice_button.h"
#include "vexo_ui/filters/vexo_multiple_choice_flyout.h"
#include "vexo_ui/filters/vexo_single_choice_button.h"

namespace vexo::gallery {

namespace {

using Group = ClientFilterOptionGroup;

ClientFilterOption person(const QString &label, const QString &value, QList<Group> path) {
    return ClientFilterOption(label, value, {.groupPath = std::move(path)});
}

// Ten people over three levels of departments, and one without a department.
QList<ClientFilterOption> staff() {
    const Group sales("sales", "Отдел продаж");
    const Group north("north", "Северный филиал");
    const Group south("south", "Южный филиал");
    const Group support("support", "Поддержка");
    return {
        person("Иванов Иван", "u1", {sales}),          person("Петров Пётр", "u2", {sales, north}),
        person("Семенов Семён", "u3", {sales, north}), person("Сидорова Анна", "u4", {sales, south}),
        person("Орлова Мария", "u5", {sales, south}),  person("Кузнецов Олег", "u6", {support}),
        person("Смирнова Ольга", "u7", {support}),     person("Лебедев Илья", "u9", {support}),
        person("Новиков Глеб", "u10", {sales, south}), person("Попов Андрей", "u8", {}),
    };
}

// Types into the first line edit under `root` as a user would.
void typeInto(QWidget *root, const QString &text) {
    auto *editor = root->findChild<QLineEdit *>();
    if (editor == nullptr) return;
    for (const QChar ch : text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(editor, &key);
    }
}

enum class GroupedLook { tree, search, noGroup };

QWidget *groupedPicker(GroupedLook look) {
    auto *panel = VexoGroupedChoicePicker::inPanel({.options = staff(),
                                                    .selected = {"u2", "u4", "u5", "u10"},
                                                    .onApply = [](const QStringList &) {},
                                                    .title = QStringLiteral("Сотрудники"),
                                                    .groupsLabel = QStringLiteral("Подразделения"),
                                                    .optionsLabel = QStringLiteral("Сотрудники"),
                                                    .searchHint = QStringLiteral("Поиск по имени или номеру"),
                                                    .available = QSize(600, 420)});
    auto *picker = panel->findChild<VexoGroupedChoicePicker *>();
    VexoGroupedChoiceModel &model = picker->model();
    if (look == GroupedLook::tree) model.setCurrentGroup(model.groupById(QStringLiteral("south")));
    if (look == GroupedLook::search) {
        model.setSearching(true);
        picker->searchController().setText(QStringLiteral("ов"));
        model.search(QStringLiteral("ов"));
    }
    return panel;
}

QList<ClientFilterOption> queues(int count) {
    QList<ClientFilterOption> options;
    for (int i = 1; i <= count; ++i)
        options.append(ClientFilterOption(QStringLiteral("Очередь %1").arg(i), QStringLiteral("q%1").arg(i)));
    return options;
}

QWidget *flatFlyout(QList<ClientFilterOption> options, QStringList selected, bool statuses = false,
                    const QString &typed = {}) {
    auto *panel = MultipleChoiceFlyout::inPanel(
        {.label = statuses ? QStringLiteral("Статусы") : QStringLiteral("Очереди"),
         .options = std::move(options),
         .selected = std::move(selected),
         .onApply = [](const QStringList &) {},
         .showOperatorStatus = statuses});
    if (!typed.isEmpty()) typeInto(panel, typed);
    return panel;
}

QList<ClientFilterOption> teams() {
    const auto member = [](const QString &label, const QString &value, const QString &group) {
        return ClientFilterOption(label, value, {.groupLabel = group});
    };
    return {member("Входящая линия", "q1", "Продажи"), member("Обратный звонок", "q2", "Продажи"),
            ClientFilterOption("Общая очередь", "q3"), member("Жалобы", "q4", "Поддержка"),
            member("Техническая линия", "q5", "Поддержка")};
}

QList<ClientFilterOption> statuses() {
    return {ClientFilterOption("Готов", "available"), ClientFilterOption("Постобработка", "postProcessing"),
            ClientFilterOption("Перерыв", "onBreak"), ClientFilterOption("Не беспокоить", "notDisturb"),
            ClientFilterOption("Вызов", "onCall"),    ClientFilterOption("Не в сети", "offline")};
}

// The single-choice menu as SingleChoiceButton fills it, with and without the empty entry.
QWidget *singleMenu(bool allowEmpty) {
    std::vector<VexoMenuItem> items;
    if (allowEmpty) items.push_back(VexoMenuEntry{.text = QStringLiteral("Не выбрано")});
    items.push_back(VexoMenuEntry{.text = QStringLiteral("Весенняя кампания")});
    items.push_back(VexoMenuEntry{.text = QStringLiteral("Летняя кампания"), .selected = true});
    items.push_back(VexoMenuEntry{.text = QStringLiteral("Осенняя кампания")});
    return new VexoMenuFlyout({.items = std::move(items), .padding = {4, 2, 4, 2}});
}

// The two filter buttons as a filter panel holds them: each keeps what its flyout applied, so that
// they can be opened, changed and opened again in the browser.
QWidget *filterButtons() {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *people = new MultipleChoiceButton({.label = QStringLiteral("Сотрудники"),
                                             .groupsLabel = QStringLiteral("Подразделения"),
                                             .searchHint = QStringLiteral("Поиск по имени или номеру"),
                                             .options = staff(),
                                             .selected = {"u2", "u4"}});
    auto peopleProps = people->props();
    peopleProps.onChanged = [people](const QStringList &values) {
        auto next = people->props();
        next.selected = values;
        people->setProps(std::move(next));
    };
    people->setProps(std::move(peopleProps));
    auto *campaign = new SingleChoiceButton(
        {.label = QStringLiteral("Кампания"),
         .options = {ClientFilterOption(QStringLiteral("Весенняя кампания"), QStringLiteral("spring")),
                     ClientFilterOption(QStringLiteral("Летняя кампания"), QStringLiteral("summer")),
                     ClientFilterOption(QStringLiteral("Осенняя кампания"), QStringLiteral("autumn"))},
         .selected = QStringLiteral("summer")});
    auto campaignProps = campaign->props();
    campaignProps.onChanged = [campaign](const std::optional<QString> &value) {
        auto next = campaign->props();
        next.selected = value;
        campaign->setProps(std::move(next));
    };
    campaign->setProps(std::move(campaignProps));
    people->setFixedWidth(220);
    campaign->setFixedWidth(220);
    row->addWidget(people);
    row->addWidget(campaign);
    return box;
}

}  // namespace

std::vector<GallerySpecimen> choicePickerSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const QMargins padding(12, 12, 12, 12);
    specimens.push_back(
        {QStringLiteral("grouped_tree"), specimenFrame(theme, groupedPicker(GroupedLook::tree), padding)});
    specimens.push_back({QStringLiteral("grouped_search"),
                         specimenFrame(theme, groupedPicker(GroupedLook::search), padding)});
    specimens.push_back({QStringLiteral("grouped_no_group"),
                         specimenFrame(theme, groupedPicker(GroupedLook::noGroup), padding)});
    specimens.push_back(
        {QStringLiteral("flat_eight"), specimenFrame(theme, flatFlyout(queues(8), {"q2"}), padding)});
    specimens.push_back(
        {QStringLiteral("flat_nine"), specimenFrame(theme, flatFlyout(queues(9), {"q2", "q5"}), padding)});
    specimens.push_back({QStringLiteral("flat_groups"),
                         specimenFrame(theme, flatFlyout(teams(), {"q1", "q4", "q5"}), padding)});
    specimens.push_back({QStringLiteral("flat_statuses"),
                         specimenFrame(theme, flatFlyout(statuses(), {"onBreak"}, true), padding)});
    specimens.push_back(
        {QStringLiteral("flat_no_match"),
         specimenFrame(theme, flatFlyout(teams(), {}, false, QStringLiteral("нет такой")), padding)});
    auto *menus = new QWidget;
    auto *row = new QHBoxLayout(menus);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->addWidget(singleMenu(true), 0, Qt::AlignTop);
    row->addWidget(singleMenu(false), 0, Qt::AlignTop);
    specimens.push_back({QStringLiteral("single_menus"), specimenFrame(theme, menus, padding)});
    specimens.push_back({QStringLiteral("filter_buttons"), specimenFrame(theme, filterButtons(), padding)});
    return specimens;
}

}  // namespace vexo::gallery
