#include "client_operator/directory/ui/testing/client_operator_directory_ui_fakes.h"

#include <array>

namespace vexo::directory_ui_testing {

namespace {

// A small linear congruential generator: the same numbers on every machine and compiler.
class Numbers {
public:
    explicit Numbers(quint32 seed) : state_(seed * 2654435761u + 1) {}
    quint32 next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    template <class List>
    const auto &pick(const List &list) {
        return list[next() % list.size()];
    }

private:
    quint32 state_;
};

const std::array<const char16_t *, 20> surnames = {
    u"Иванов",  u"Петров",   u"Сидоров", u"Смирнов", u"Кузнецов", u"Попов",   u"Васильев",
    u"Соколов", u"Михайлов", u"Новиков", u"Фёдоров", u"Морозов",  u"Волков",  u"Алексеев",
    u"Лебедев", u"Семёнов",  u"Егоров",  u"Павлов",  u"Козлов",   u"Степанов"};
const std::array<const char16_t *, 12> maleNames = {u"Александр", u"Алексей", u"Андрей", u"Дмитрий",
                                                    u"Иван",      u"Игорь",   u"Максим", u"Михаил",
                                                    u"Олег",      u"Павел",   u"Роман",  u"Сергей"};
const std::array<const char16_t *, 10> femaleNames = {u"Анна",    u"Мария", u"Елена", u"Ольга", u"Наталья",
                                                      u"Татьяна", u"Ирина", u"Юлия",  u"Дарья", u"Вера"};
const std::array<const char16_t *, 4> roots = {u"Продажи", u"Поддержка", u"Бухгалтерия", u"Логистика"};
const std::array<const char16_t *, 4> children = {u"Север", u"Юг", u"Восток", u"Запад"};
const std::array<const char16_t *, 3> leaves = {u"Первая линия", u"Вторая линия", u"Ночная смена"};
const std::array<const char16_t *, 8> queueTitles = {
    u"Общая линия", u"Горячая линия", u"Претензии", u"Доставка", u"Возвраты", u"Оплата", u"VIP", u"Партнёры"};

QString text(const char16_t *chars) {
    return QString::fromUtf16(chars);
}

}  // namespace

DirectorySnapshot demoDirectory(DemoDirectoryOptions options) {
    Numbers numbers(options.seed);
    DirectorySnapshotLists lists;
    QStringList leafIds;
    for (int r = 0; r < int(roots.size()); ++r) {
        const QString rootId = QStringLiteral("d-%1").arg(r);
        lists.departments.append({.id = rootId, .title = text(roots[r])});
        for (int c = 0; c < int(children.size()); ++c) {
            const QString childId = QStringLiteral("%1-%2").arg(rootId).arg(c);
            lists.departments.append({.id = childId, .title = text(children[c]), .parentId = rootId});
            leafIds.append(childId);
            for (int g = 0; g < int(numbers.next() % 3); ++g) {
                const QString leafId = QStringLiteral("%1-%2").arg(childId).arg(g);
                lists.departments.append({.id = leafId, .title = text(leaves[g]), .parentId = childId});
                leafIds.append(leafId);
            }
        }
    }
    lists.departments.append({.id = "d-cycle-a", .title = "Архив А", .parentId = "d-cycle-b"});
    lists.departments.append({.id = "d-cycle-b", .title = "Архив Б", .parentId = "d-cycle-a"});

    lists.users.reserve(options.users);
    for (int i = 0; i < options.users; ++i) {
        const bool female = numbers.next() % 100 < 45;
        const QString surname = text(numbers.pick(surnames)) + (female ? QStringLiteral("а") : QString());
        const QString given = text(female ? numbers.pick(femaleNames) : numbers.pick(maleNames));
        std::optional<QString> department = numbers.pick(leafIds);
        if (i % 97 == 5) {
            department = QStringLiteral("d-gone");
        } else if (i % 89 == 7) {
            department.reset();
        }
        lists.users.append(
            {.id = QStringLiteral("u-%1").arg(i),
             .name = surname + QLatin1Char(' ') + given,
             .extension = i % 53 == 13 ? std::nullopt : std::optional<QString>(QString::number(100 + i)),
             .departmentId = department,
             .blocked = i % 37 == 17});
    }
    for (int i = 0; i < options.queues; ++i) {
        const QString title = i < int(queueTitles.size())
                                  ? text(queueTitles[i])
                                  : text(numbers.pick(queueTitles)) + QStringLiteral(" %1").arg(i);
        lists.queues.append(
            {.id = QStringLiteral("q-%1").arg(i),
             .title = title,
             .extension = i % 6 == 5 ? std::nullopt : std::optional<QString>(QString::number(5000 + i))});
    }
    return DirectorySnapshot::build(std::move(lists), options.revision);
}

}  // namespace vexo::directory_ui_testing
