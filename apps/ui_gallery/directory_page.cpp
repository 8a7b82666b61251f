#include <QVBoxLayout>
#include <memory>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_department_entry_row.h"
#include "client_operator/directory/ui/client_operator_directory_entry_row.h"
#include "client_operator/directory/ui/client_operator_directory_page_frame.h"
#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "client_operator/directory/ui/client_operator_favorites_page.h"
#include "client_operator/directory/ui/client_operator_group_numbers_page.h"
#include "client_operator/directory/ui/testing/client_operator_directory_ui_fakes.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_text_input.h"

namespace vexo::gallery {

namespace {

using namespace directory_ui_testing;
using Kind = ClientOperatorDirectoryTargetKind;

// Runs what the pages queued (the first favourites, the presence sync), so that a specimen shows
// the state a user sees a moment after opening, not the first frame.
void settle() {
    async::Scheduler *scheduler = async::Scheduler::currentOrNull();
    if (auto *fake = dynamic_cast<async::FakeScheduler *>(scheduler)) {
        fake->flushMicrotasks();
        return;
    }
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

ClientOperatorDirectoryEntryPointer entryOf(ClientOperatorDirectoryEntry entry) {
    return std::make_shared<const ClientOperatorDirectoryEntry>(std::move(entry));
}

std::shared_ptr<ClientOperatorPresenceNotifier> presence(VexoPresenceValue value) {
    return std::make_shared<ClientOperatorPresenceNotifier>(value);
}

// Keeps what a specimen's rows and pages read for as long as the specimen lives.
class Keeper : public QObject {
public:
    using QObject::QObject;
    std::vector<std::shared_ptr<void>> held;
};

const ClientOperatorDirectoryEntry ivanov{.kind = Kind::user,
                                          .id = "u1",
                                          .title = "Иванов Иван",
                                          .number = "101",
                                          .departmentId = "d-0-1",
                                          .departmentPath = "Продажи / Юг"};

QWidget *rows(const VexoThemeData &theme) {
    (void)theme;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *keeper = new Keeper(column);
    auto add = [&](ClientOperatorDirectoryEntry entry, VexoPresenceValue value, bool busy = false,
                   bool path = false, int indent = 0) {
        auto holder = presence(value);
        keeper->held.push_back(holder);
        auto *row = new ClientOperatorDirectoryEntryRow({.entry = entryOf(std::move(entry)),
                                                         .busy = busy,
                                                         .presence = holder,
                                                         .indent = indent,
                                                         .showDepartmentPath = path,
                                                         .key = "contact"});
        layout->addWidget(row);
        return row;
    };
    layout->addWidget(new ClientOperatorDepartmentEntryRow(
        {.row = {.id = "d-0", .title = "Продажи", .depth = 0, .userCount = 124, .expanded = true}}));
    layout->addWidget(new ClientOperatorDepartmentEntryRow(
        {.row = {.id = "d-0-1",
                 .title = "Корпоративные клиенты и крупные партнёры федерального значения",
                 .depth = 1,
                 .userCount = 38}}));
    add(ivanov, VexoPresenceValue::available, false, false, 36);
    add({.kind = Kind::user, .id = "u2", .title = "Петрова Мария", .number = "102"}, VexoPresenceValue::busy,
        false, false, 36);
    add({.kind = Kind::user, .id = "u3", .title = "Сидоров Семён", .number = "103"}, VexoPresenceValue::away,
        true, false, 36);
    add({.kind = Kind::user, .id = "u4", .title = "Заблокированный Борис", .number = "104", .blocked = true},
        VexoPresenceValue::available);
    add({.kind = Kind::user, .id = "u5", .title = "Без номера Анна"}, VexoPresenceValue::unavailable);
    add({.kind = Kind::user, .id = "gone", .title = "Неизвестный пользователь", .placeholder = true},
        VexoPresenceValue::available);
    add({.kind = Kind::groupNumber, .id = "q1", .title = "Горячая линия", .number = "5001"},
        VexoPresenceValue::available);
    auto *hovered = add(ivanov, VexoPresenceValue::offline, false, true);
    column->setFixedWidth(420);
    column->adjustSize();
    hover(hovered);
    return column;
}

QWidget *menuOpen(const VexoThemeData &) {
    auto *stage = new QWidget;
    stage->setFixedSize(420, 150);
    auto *keeper = new Keeper(stage);
    auto holder = presence(VexoPresenceValue::available);
    keeper->held.push_back(holder);
    auto *row = new ClientOperatorDirectoryEntryRow({.entry = entryOf(ivanov),
                                                     .isFavorite = true,
                                                     .presence = holder,
                                                     .canListenIn = true,
                                                     .key = "contact-u1"},
                                                    stage);
    row->setGeometry(0, 10, 420, 30);
    row->setMarks(false, true);
    // The flyout as it opens at a pointer in the middle of the row: 4 px right and below it.
    VexoMenuFlyout *menu = row->makeMenu();
    menu->setParent(stage);
    menu->adjustSize();
    menu->move(160 + 4, 25 + 4);
    return stage;
}

QWidget *frame(int headerWidth) {
    const ClientOperatorDirectoryFrameStyle style;
    auto *search = new ClientOperatorDirectorySearch({.hint = "Номер или название"});
    auto *body = new QWidget;
    auto *page =
        new ClientOperatorDirectoryPageFrame({.title = "Групповые номера", .body = body, .search = search});
    page->setFixedSize(headerWidth + 2 * style.horizontalPadding, 140);
    return page;
}

// A page over an in-memory directory of 60 users, its favourites answered at once, every presence
// a function of the id.
template <class Page>
Page *page(const QSize &size, const std::function<void(Page *)> &arrange = {}) {
    auto directory = std::make_shared<FakeDirectoryRepository>();
    directory->publish(demoDirectory({.users = 60, .queues = 16, .seed = 3}));
    auto favorites = std::make_shared<FakeOperatorFavoritesRepository>();
    favorites->answerAtOnce =
        OperatorFavoritesSnapshot(OperatorFavoriteIds({"u-1", "u-8", "u-gone", "u-17"}, {"q-0", "q-5"}), 1);
    auto monitor = std::make_shared<FakePresenceMonitor>();
    monitor->lease->valueOf = [](const QString &id) {
        static const VexoPresenceValue values[] = {
            VexoPresenceValue::available, VexoPresenceValue::busy,        VexoPresenceValue::away,
            VexoPresenceValue::available, VexoPresenceValue::unavailable, VexoPresenceValue::offline};
        unsigned sum = 0;
        for (const QChar c : id) sum = sum * 31 + c.unicode();
        return values[sum % std::size(values)];
    };
    auto pageStates = std::make_shared<MemoryClientPageStateStore>();
    auto store = std::make_shared<MemoryClientOperatorPageStateStore>(*pageStates);
    ClientOperatorDependencies dependencies;
    dependencies.directory = directory;
    dependencies.favoritesRepository = favorites;
    dependencies.presenceMonitor = monitor;
    auto *opened = new Page({.dependencies = dependencies,
                             .currentUserId = "u-0",
                             .listenInDepartmentIds = {"d-0-1"},
                             .pageStateStore = store.get()});
    auto *keeper = new Keeper(opened);
    keeper->held = {directory, favorites, monitor, pageStates, store};
    opened->setFixedSize(size);
    opened->resize(size);
    settle();
    if (arrange) arrange(opened);
    settle();
    return opened;
}

}  // namespace

std::vector<GallerySpecimen> directorySpecimens(const VexoThemeData &theme) {
    const QMargins padding(12, 12, 12, 12);
    const QSize pageSize(720, 420);
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("rows"), specimenFrame(theme, rows(theme), padding)});
    specimens.push_back({QStringLiteral("menu_open"), specimenFrame(theme, menuOpen(theme), padding)});
    specimens.push_back({QStringLiteral("frame_559"), specimenFrame(theme, frame(559), padding)});
    specimens.push_back({QStringLiteral("frame_560"), specimenFrame(theme, frame(560), padding)});
    specimens.push_back({QStringLiteral("contacts_tree"),
                         specimenFrame(theme, page<ClientOperatorContactsPage>(
                                                  pageSize, [](ClientOperatorContactsPage *contacts) {
                                                      contacts->toggleDepartment("d-0");
                                                      contacts->toggleDepartment("d-0-0");
                                                  }))});
    specimens.push_back({QStringLiteral("contacts_search"),
                         specimenFrame(theme, page<ClientOperatorContactsPage>(
                                                  pageSize, [](ClientOperatorContactsPage *contacts) {
                                                      contacts->search()->input()->controller().setText("ив");
                                                      contacts->changeQuery("ив");
                                                  }))});
    specimens.push_back(
        {QStringLiteral("favorites"), specimenFrame(theme, page<ClientOperatorFavoritesPage>(pageSize))});
    specimens.push_back({QStringLiteral("group_numbers_search"),
                         specimenFrame(theme, page<ClientOperatorGroupNumbersPage>(
                                                  pageSize, [](ClientOperatorGroupNumbersPage *groups) {
                                                      groups->search()->input()->controller().setText("лин");
                                                      groups->changeQuery("лин");
                                                  }))});
    return specimens;
}

}  // namespace vexo::gallery
