#include <benchmark/benchmark.h>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <random>

#include "client_operator/directory/client_operator_directory_index.h"

namespace vexo {
namespace {

const QStringList surnames{"Иванов",   "Петров",   "Сидоров",  "Смирнов", "Кузнецов", "Попов",
                           "Васильев", "Соколов",  "Михайлов", "Новиков", "Фёдоров",  "Морозов",
                           "Волков",   "Алексеев", "Лебедев",  "Семёнов"};
const QStringList names{"Иван",  "Пётр",   "Анна",  "Мария",   "Олег",
                        "Ольга", "Сергей", "Елена", "Дмитрий", "Татьяна"};
const QString typed = QStringLiteral("иванов 1");

// 200 departments three levels deep (5 roots, 7 below each, then 4 or 5 below those) and users
// spread over them, every twentieth without a department.
DirectorySnapshot directory(int userCount) {
    std::mt19937 random(20261228);
    QList<DirectoryDepartment> departments;
    QStringList leaves;
    for (int r = 0; r < 5; ++r) {
        const QString root = QStringLiteral("r%1").arg(r);
        departments.append({.id = root, .title = QStringLiteral("Филиал %1").arg(r + 1)});
        for (int m = 0; m < 7; ++m) {
            const QString middle = QStringLiteral("%1-m%2").arg(root).arg(m);
            departments.append(
                {.id = middle, .title = QStringLiteral("Отдел %1").arg(m + 1), .parentId = root});
            for (int l = 0; l < (m < 2 ? 5 : 4); ++l) {
                const QString leaf = QStringLiteral("%1-l%2").arg(middle).arg(l);
                departments.append(
                    {.id = leaf, .title = QStringLiteral("Группа %1").arg(l + 1), .parentId = middle});
                leaves.append(leaf);
            }
        }
    }
    QList<DirectoryUser> users;
    for (int i = 0; i < userCount; ++i) {
        const QString name = surnames[static_cast<qsizetype>(random() % surnames.size())] + QLatin1Char(' ') +
                             names[static_cast<qsizetype>(random() % names.size())];
        std::optional<QString> department;
        if (i % 20 != 0) department = leaves[static_cast<qsizetype>(random() % leaves.size())];
        users.append({.id = QStringLiteral("user-%1").arg(i),
                      .name = name,
                      .extension = QString::number(1000 + i),
                      .departmentId = department});
    }
    return DirectorySnapshot::build({.users = users, .departments = departments}, 1);
}

void BM_FromSnapshot(benchmark::State &state) {
    const DirectorySnapshot snapshot = directory(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ClientOperatorDirectoryIndex::fromSnapshot(snapshot, "me"));
}
BENCHMARK(BM_FromSnapshot)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One iteration types the whole query, one search per keystroke.
void BM_SearchPerKeystroke(benchmark::State &state) {
    const auto index =
        ClientOperatorDirectoryIndex::fromSnapshot(directory(static_cast<int>(state.range(0))), "me");
    for (auto _ : state)
        for (qsizetype length = 1; length <= typed.size(); ++length)
            benchmark::DoNotOptimize(index.searchUsers(typed.left(length)));
    state.SetItemsProcessed(state.iterations() * typed.size());
}
BENCHMARK(BM_SearchPerKeystroke)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What a plain Qt list does: a case-insensitive fixed-string filter over the same 10,000 titles.
void BM_ProxyRefilterPerKeystroke(benchmark::State &state) {
    const auto index =
        ClientOperatorDirectoryIndex::fromSnapshot(directory(static_cast<int>(state.range(0))), "me");
    QStandardItemModel model;
    for (const auto &entry : index.users()) model.appendRow(new QStandardItem(entry->title));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state)
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            proxy.setFilterFixedString(typed.left(length));
            benchmark::DoNotOptimize(proxy.rowCount());
        }
    state.SetItemsProcessed(state.iterations() * typed.size());
}
BENCHMARK(BM_ProxyRefilterPerKeystroke)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ContactRowsOneRootOpen(benchmark::State &state) {
    const auto index =
        ClientOperatorDirectoryIndex::fromSnapshot(directory(static_cast<int>(state.range(0))), "me");
    const QSet<QString> open = index.toggleDepartment({}, index.rootDepartmentIds().first());
    for (auto _ : state) benchmark::DoNotOptimize(index.contactRows(open));
}
BENCHMARK(BM_ContactRowsOneRootOpen)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
