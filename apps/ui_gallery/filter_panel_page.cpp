// The filter panel's specimens: the panel with a field of every kind, empty and filled; the
// call-scope flyout with a kind chosen, with a search and with nothing to list; the page header with
// and without an update time; and the supervisor's call-history results in each state of a search,
// one with a picked chain.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "apps/ui_gallery/gallery_page.h"
#include "vexo_ui/filters/vexo_call_scope_filter.h"
#include "vexo_ui/filters/vexo_filter_page_header.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_history_v2_results.h"

namespace vexo::gallery {

namespace {

QList<ClientFilterOption> scopeKinds() {
    return {ClientFilterOption("Гр. номера", "queue"),
            ClientFilterOption("Вход. кампании", "inboundCampaign"),
            ClientFilterOption("Исх. кампании", "outboundCampaign")};
}

VexoFilterOptions runTimeOptions() {
    return {{"queues",
             {ClientFilterOption("Продажи", "q1"), ClientFilterOption("Семенов", "q2"),
              ClientFilterOption("Поддержка", "q3"), ClientFilterOption("Семейные тарифы", "q4")}},
            {"inboundCampaigns", {ClientFilterOption("Весна", "c1"), ClientFilterOption("Лето", "c2")}},
            {"operators",
             {ClientFilterOption("Иванов Иван", "u1"), ClientFilterOption("Петров Пётр", "u2"),
              ClientFilterOption("Сидорова Анна", "u3")}}};
}

ClientFilterSchema everyKind() {
    return ClientFilterSchema(
        "calls",
        {ClientTextFilterField("phone", "Телефон", 14),
         ClientFilterChoiceField(
             "direction", "Направление", false, ClientFilterOptionSource::staticValues,
             {.options = {ClientFilterOption("Входящий", "in"), ClientFilterOption("Исходящий", "out")}}),
         ClientFilterChoiceField("operators", "Операторы", true, ClientFilterOptionSource::users),
         ClientDateRangeFilterField("period", "Период", DateTime::local(2025, 2, 1)),
         ClientDayTimeRangeFilterField("hours", "Время суток", true),
         ClientFilterChoiceField("callScopeType", "Поиск по", false, ClientFilterOptionSource::staticValues,
                                 {.options = scopeKinds()}),
         ClientFilterChoiceField("callScopeIds", "Значения", true, ClientFilterOptionSource::queues)});
}

ClientFilterData filled() {
    return ClientFilterData(
        {{"phone", ClientTextFilterValue("+7900")},
         {"direction", ClientSingleChoiceFilterValue("in")},
         {"operators", ClientMultipleChoiceFilterValue({"u1", "u3"})},
         {"period", ClientDateRangeFilterValue(DateTime::local(2025, 1, 10), DateTime::local(2025, 1, 20))},
         {"hours",
          ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(9 * 60), ClientTimeOfDayValue(18 * 60))},
         {"callScopeType", ClientSingleChoiceFilterValue("queue")},
         {"callScopeIds", ClientMultipleChoiceFilterValue({"q1", "q3"})}});
}

QWidget *panel(ClientFilterData data) {
    auto *widget = new VexoFilterPanel({.schema = everyKind(),
                                        .data = std::move(data),
                                        .onChanged = [](const ClientFilterData &) {},
                                        .options = runTimeOptions(),
                                        .onApply = [] {},
                                        .onReset = [] {}});
    widget->setFixedWidth(1000);
    return widget;
}

QWidget *scopeFlyout(const QString &type, QStringList ids, const QString &typed = {}) {
    auto *flyout = CallScopeFlyout::inPanel({.typeOptions = scopeKinds(),
                                             .selectedType = type,
                                             .selectedIds = std::move(ids),
                                             .options = runTimeOptions(),
                                             .onClose = [](const CallScopeSelection &) {}},
                                            QSize(800, 600));
    if (auto *editor = flyout->findChild<QLineEdit *>(); editor != nullptr) {
        for (const QChar ch : typed) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &key);
        }
    }
    return flyout;
}

QWidget *headers() {
    auto *column = new QWidget;
    column->setFixedWidth(640);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new VexoFilterPageHeader({.title = QStringLiteral("История звонков"),
                                                .updatedAt = DateTime::local(2025, 2, 1, 9, 5),
                                                .filterVisible = true,
                                                .onToggleFilter = [] {}}));
    layout->addWidget(new VexoFilterPageHeader({.title = QStringLiteral("История статусов"),
                                                .filterVisible = false,
                                                .onToggleFilter = [] {},
                                                .highlightToggle = true}));
    layout->addWidget(new VexoFilterPageHeader(
        {.title = QStringLiteral("История звонков операторов отдела продаж Северного филиала за квартал"),
         .updatedAt = DateTime::local(2025, 3, 5, 9, 7),
         .onToggleFilter = [] {}}));
    return column;
}

enum class Search { idle, loading, stopped, limited, failed, picked };

// The results with the shared selection they are given, which the specimen keeps.
class ResultsSpecimen : public QWidget {
public:
    explicit ResultsSpecimen(Search search) {
        setFixedSize(1100, search == Search::picked ? 430 : 360);
        std::vector<VexoCallHistoryV2RowPtr> rows;
        if (search != Search::idle)
            for (const VexoCallHistoryV2Row &row : vexoSampleV2Rows())
                rows.push_back(std::make_shared<VexoCallHistoryV2Row>(row));
        if (search == Search::loading) rows.resize(4);
        if (search == Search::picked) selection_.setValue(QStringLiteral("12"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VexoCallHistoryV2Results(
            {.selection = &selection_,
             .rows = std::move(rows),
             .loading = search == Search::loading,
             .completed = search == Search::picked,
             .limitReached = search == Search::limited,
             .stopped = search == Search::stopped,
             .errorText = search == Search::failed
                              ? std::optional<QString>(QStringLiteral("сервер недоступен"))
                              : std::nullopt,
             .onStop = [] {},
             .onOpenDetails = [](const VexoCallHistoryV2RowPtr &) {}}));
    }
    // The view goes before the selection it listens to.
    ~ResultsSpecimen() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    VexoValueNotifier<std::optional<QString>> selection_{std::nullopt};
};

}  // namespace

std::vector<GallerySpecimen> filterPanelSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const QMargins padding(12, 12, 12, 12);
    specimens.push_back({QStringLiteral("panel_empty"), specimenFrame(theme, panel({}), padding)});
    specimens.push_back({QStringLiteral("panel_filled"), specimenFrame(theme, panel(filled()), padding)});
    specimens.push_back(
        {QStringLiteral("scope_kind"), specimenFrame(theme, scopeFlyout("queue", {"q1", "q3"}), padding)});
    specimens.push_back(
        {QStringLiteral("scope_search"),
         specimenFrame(theme, scopeFlyout("queue", {"q1", "q2"}, QStringLiteral("семё")), padding)});
    specimens.push_back({QStringLiteral("scope_nothing_found"),
                         specimenFrame(theme, scopeFlyout("outboundCampaign", {}), padding)});
    specimens.push_back({QStringLiteral("page_headers"), specimenFrame(theme, headers(), padding)});
    const std::pair<const char *, Search> searches[] = {
        {"results_idle", Search::idle},       {"results_loading", Search::loading},
        {"results_stopped", Search::stopped}, {"results_limited", Search::limited},
        {"results_failed", Search::failed},   {"results_chain", Search::picked}};
    for (const auto &[name, search] : searches)
        specimens.push_back(
            {QString::fromLatin1(name), specimenFrame(theme, new ResultsSpecimen(search), padding)});
    return specimens;
}

}  // namespace vexo::gallery
