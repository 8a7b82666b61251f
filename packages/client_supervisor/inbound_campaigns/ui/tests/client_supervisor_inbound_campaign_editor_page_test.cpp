#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_editor_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "client_application/navigation/client_application_route_information_parser.h"
#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_detail.h"
#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_detail_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_auto_suggest_box.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Editor = ClientSupervisorInboundCampaignEditorPage;
using Section = ClientSupervisorInboundCampaignsPage;

// Answers a forced reload with the snapshot a test gives it next.
class ConfirmingDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override {
        ++loads;
        if (next) {
            publish(*next);
            next.reset();
        }
        return FakeDirectoryRepository::load(std::move(request));
    }
    int loads = 0;
    std::optional<DirectorySnapshot> next;
};

DirectorySnapshot directoryOf(const QString &title, qint64 revision) {
    return DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = u"q-main"_s, .title = u"Общая очередь"_s, .extension = u"200"_s},
                    DirectoryQueue{.id = u"q-old"_s, .title = u"Старая очередь"_s, .blocked = true},
                    DirectoryQueue{.id = u"q-sales"_s, .title = u"Продажи"_s}},
         .inboundCampaigns = {DirectoryInboundCampaign{.id = u"in-hot"_s, .title = title}}},
        revision);
}

SupervisorInboundSettings settingsOf(const QString &title, const QString &queueId) {
    return SupervisorInboundSettings({.title = title, .queueId = queueId, .slug = u"hot"_s});
}

class InboundEditorPageTest : public ::testing::Test {
protected:
    InboundEditorPageTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory = directory;
        directory->publish(directoryOf(u"Горячая линия"_s, 1));
    }
    ~InboundEditorPageTest() override {
        for (auto *dialog : scope.findChildren<VexoContentDialog *>()) dialog->done(0);
        scope.setChild(nullptr);
        settle();
    }
    void make() {
        editor = new Editor({.campaignId = u"in-hot"_s,
                             .dependencies = fixture.dependencies(),
                             .onBack = [this] { ++backs; },
                             .onSaved = [this](const QString &id) { saved.append(id); },
                             .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        show(editor);
    }
    void show(QWidget *page) {
        scope.setChild(page);
        scope.resize(900, 600);
        scope.show();
        settle();
    }
    void load(const SupervisorInboundSettings &settings) {
        ASSERT_FALSE(fixture.inboundCampaigns->settingsLoads.empty());
        fixture.inboundCampaigns->settingsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorInboundSettingsSnapshot(u"in-hot"_s, settings, scheduler.now())));
        settle();
    }
    // Runs what is due now; the rings' animations keep a periodic timer, so never until idle.
    void settle() {
        scheduler.advance(Duration(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.findChild<T *>(key);
    }
    // Types into a field as the user does: through its editor.
    void type(const QString &key, const QString &text) {
        auto *input = find<VexoTextInput>(key);
        if (input == nullptr) {
            auto *box = find<VexoAutoSuggestBox>(key);
            ASSERT_NE(box, nullptr) << key.toStdString();
            input = box->input();
        }
        auto *line = qobject_cast<QLineEdit *>(input->editor());
        ASSERT_NE(line, nullptr);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        if (!text.isEmpty()) {
            // As a keyboard layout sends it: a key press carrying the text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(line, &press);
        }
        settle();
    }
    bool saveEnabled() const { return find<VexoButton>(Editor::saveKey)->isEnabled(); }
    VexoContentDialog *dialog() const { return find<VexoContentDialog>(Editor::discardKey); }
    void press(const QString &key) {
        auto *button = find<VexoButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->props().onPressed();
        settle();
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{5};
    std::shared_ptr<ConfirmingDirectory> directory = std::make_shared<ConfirmingDirectory>();
    Editor *editor = nullptr;
    int backs = 0;
    QStringList saved;
    QStringList reported;
};

TEST_F(InboundEditorPageTest, TheHeaderShowsTheTrimmedTitleOrTheIdAndTheFormIsFilledOnce) {
    make();
    EXPECT_NE(find(Editor::ringKey), nullptr);
    EXPECT_EQ(editor->titleText(), u"Кампания:  in-hot"_s);
    load(settingsOf(u"Горячая линия"_s, u"Q-MAIN"_s));
    ASSERT_NE(find(Editor::formKey), nullptr);
    EXPECT_EQ(
        find(Editor::contentKey)->findChild<VexoTextInput *>(Editor::titleFieldKey)->parentWidget()->width(),
        350);
    EXPECT_EQ(find<VexoTextInput>(Editor::titleFieldKey)->controller().text(), u"Горячая линия"_s);
    EXPECT_EQ(find<VexoTextInput>(Editor::slugFieldKey)->controller().text(), u"hot"_s);
    EXPECT_EQ(find<VexoAutoSuggestBox>(Editor::queueFieldKey)->input()->controller().text(),
              u"Общая очередь"_s);
    EXPECT_EQ(editor->titleText(), u"Кампания:  Горячая линия"_s);

    type(Editor::titleFieldKey, u"  Линия 2 "_s);
    EXPECT_EQ(editor->titleText(), u"Кампания:  Линия 2"_s);
    type(Editor::titleFieldKey, u""_s);
    EXPECT_EQ(editor->titleText(), u"Кампания:  in-hot"_s);
    EXPECT_FALSE(saveEnabled());

    // A later load does not overwrite what the user typed.
    editor->controller().load().ignore();
    load(settingsOf(u"С сервера"_s, u"q-main"_s));
    EXPECT_EQ(find<VexoTextInput>(Editor::titleFieldKey)->controller().text(), u""_s);
}

TEST_F(InboundEditorPageTest, ABlockedQueueIsOfferedOnlyAsTheUnavailableItemAndRefused) {
    make();
    load(settingsOf(u"Горячая линия"_s, u"q-old"_s));
    auto *box = find<VexoAutoSuggestBox>(Editor::queueFieldKey);
    EXPECT_EQ(box->input()->controller().text(), u"q-old (недоступен)"_s);
    QStringList shown;
    for (const auto &item : editor->shownSuggestions()) shown.append(item.display);
    EXPECT_EQ(shown, (QStringList{u"q-old (недоступен)"_s, u"Общая очередь · 200"_s, u"Продажи"_s}));

    type(Editor::slugFieldKey, u"hot-2"_s);
    ASSERT_TRUE(saveEnabled() == false);
    editor->controller().save().ignore();
    settle();
    auto *info = find<VexoInfoBar>(Editor::infoKey);
    ASSERT_TRUE(info->isVisibleTo(editor));
    EXPECT_EQ(info->props().title, u"Выберите доступный групповой номер."_s);
    EXPECT_TRUE(fixture.inboundCampaigns->settingsSaves.empty());

    // Typing matches titles and chooses nothing.
    type(Editor::queueFieldKey, u"прод"_s);
    ASSERT_EQ(editor->shownSuggestions().size(), 1);
    EXPECT_EQ(editor->controller().state().settings->queueId(), u""_s);
    editor->controller().save().ignore();
    settle();
    EXPECT_EQ(info->props().title, u"Выберите групповой номер."_s);

    box->props().onChosen(0);
    settle();
    EXPECT_EQ(editor->controller().state().settings->queueId(), u"q-sales"_s);
    EXPECT_EQ(box->input()->controller().text(), u"Продажи"_s);
    EXPECT_TRUE(saveEnabled());
}

TEST_F(InboundEditorPageTest, EditingBackCleansTheDraftAndASaveIsTrimmedThenConfirmed) {
    make();
    load(settingsOf(u"Горячая линия"_s, u"q-main"_s));
    EXPECT_FALSE(saveEnabled());
    type(Editor::titleFieldKey, u" Горячая линия "_s);
    EXPECT_TRUE(editor->controller().state().dirty);
    EXPECT_TRUE(saveEnabled());
    type(Editor::titleFieldKey, u"Горячая линия"_s);
    EXPECT_FALSE(editor->controller().state().dirty);
    EXPECT_FALSE(saveEnabled());

    type(Editor::titleFieldKey, u"  Новая линия  "_s);
    press(Editor::saveKey);
    ASSERT_EQ(fixture.inboundCampaigns->settingsSaves.size(), 1u);
    EXPECT_EQ(fixture.inboundCampaigns->settingsSaves.back().request.settings().title(), u"Новая линия"_s);
    EXPECT_FALSE(find<VexoButton>(Editor::cancelKey)->isEnabled());
    directory->next = directoryOf(u"Новая линия"_s, 2);
    fixture.inboundCampaigns->settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
    settle();
    EXPECT_EQ(saved, QStringList{u"in-hot"_s});
    EXPECT_EQ(backs, 0);
}

TEST_F(InboundEditorPageTest, ADirectoryShowingTheOldTitleWarnsAndTheSecondSaveOnlyRechecks) {
    make();
    load(settingsOf(u"Горячая линия"_s, u"q-main"_s));
    type(Editor::titleFieldKey, u"Новая линия"_s);
    press(Editor::saveKey);
    fixture.inboundCampaigns->settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
    settle();
    auto *info = find<VexoInfoBar>(Editor::infoKey);
    ASSERT_TRUE(info->isVisibleTo(editor));
    EXPECT_EQ(info->props().title, u"Настройки сохранены, справочник не обновлён"_s);
    EXPECT_EQ(info->props().content, u"Настройки сохранены, но справочник ещё не обновился."_s);
    EXPECT_EQ(info->props().severity, VexoInfoBarSeverity::warning);
    EXPECT_FALSE(find<VexoTextInput>(Editor::titleFieldKey)->props().enabled);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(reported.isEmpty());

    directory->next = directoryOf(u"Новая линия"_s, 2);
    press(Editor::saveKey);
    EXPECT_EQ(fixture.inboundCampaigns->settingsSaves.size(), 1u);
    EXPECT_EQ(directory->loads, 2);
    EXPECT_EQ(saved, QStringList{u"in-hot"_s});
}

TEST_F(InboundEditorPageTest, ACloseRequestAsksOnlyOverUnsavedChanges) {
    make();
    load(settingsOf(u"Горячая линия"_s, u"q-main"_s));
    // Clean: back at once.
    editor->requestClose();
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(backs, 1);

    type(Editor::titleFieldKey, u"Правка"_s);
    editor->requestClose();
    settle();
    auto *asked = dialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->props().title, u"Закрыть редактор?"_s);
    EXPECT_EQ(asked->cancelButton()->props().text, u"Остаться"_s);
    EXPECT_EQ(asked->confirmButton()->objectName(), u"client-supervisor-inbound-editor-discard-confirm"_s);
    EXPECT_LE(asked->maximumWidth(), 368);
    // A second request while it asks opens no second question.
    editor->requestClose();
    settle();
    EXPECT_EQ(scope.findChildren<VexoContentDialog *>().size(), 1);
    asked->cancelButton()->props().onPressed();
    settle();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(find<VexoTextInput>(Editor::titleFieldKey)->controller().text(), u"Правка"_s);

    // "Отмена" runs the same flow.
    press(Editor::cancelKey);
    ASSERT_NE(dialog(), nullptr);
    dialog()->confirmButton()->props().onPressed();
    settle();
    EXPECT_EQ(backs, 2);
}

class InboundSectionPageTest : public InboundEditorPageTest {
protected:
    Section *section(const ClientSupervisorRoute &route) {
        auto *page = new Section(
            {.route = route,
             .dependencies = fixture.dependencies(),
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onNavigate = [this](const ClientApplicationRoute &to) { routes.append(to.toUri()); },
             .onBack = [this] { ++backs; },
             .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        show(page);
        return page;
    }
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList routes;
};

TEST_F(InboundSectionPageTest, EachRouteKindShowsItsPage) {
    struct Case {
        ClientSupervisorRoute route;
        const char *shows;
    } cases[] = {
        {ClientSupervisorRoute::root(u"inbound-campaigns"_s), "ClientSupervisorInboundCampaignsListPage"},
        {ClientSupervisorRoute::inboundCampaignDetail(u"in-hot"_s),
         "ClientSupervisorInboundCampaignDetailPage"},
        {ClientSupervisorRoute::create(u"inbound-campaigns"_s), "InboundCampaignCreationUnavailablePage"},
        {ClientSupervisorRoute::inboundCampaignEdit(u"in-hot"_s),
         "ClientSupervisorInboundCampaignEditorPage"},
        {ClientSupervisorRoute::userDetail(u"d1"_s, u"u1"_s), nullptr},
    };
    for (const Case &c : cases) {
        auto *page = section(c.route);
        const QByteArray expected = c.shows ? QByteArray("vexo::") + c.shows : QByteArray("QWidget");
        EXPECT_EQ(QByteArray(page->content()->metaObject()->className()), expected);
    }
}

TEST_F(InboundSectionPageTest, TheNewRouteShowsTheNoticeNeverAnEditor) {
    auto *page = section(ClientSupervisorRoute::fromApplicationRoute(
        ClientApplicationRouteInformationParser().parse(u"/app/supervisor/inbound-campaigns/new"_s)));
    EXPECT_EQ(page->route().kind(), ClientSupervisorRouteKind::create);
    EXPECT_EQ(page->findChild<Editor *>(), nullptr);
    EXPECT_TRUE(fixture.inboundCampaigns->settingsLoads.empty());
    auto *notice = page->findChild<VexoInfoBar *>(InboundCampaignCreationUnavailablePage::noticeKey);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->props().title, u"Создание пока недоступно"_s);
    EXPECT_LE(notice->maximumWidth(), 520);
    page->findChild<VexoButton *>(InboundCampaignCreationUnavailablePage::closeKey)->props().onPressed();
    EXPECT_EQ(backs, 1);
}

TEST_F(InboundSectionPageTest, ASaveDropsTheSectionsSnapshotsOfItsGenerationAndOpensTheDetail) {
    const auto keep = [&](const ClientPageSnapshotKey &key) {
        cache.write(key, ClientPageSnapshot<int>{1, scheduler.now(), 1});
    };
    keep(clientSupervisorInboundCampaignsSnapshotKey(5));
    keep(clientSupervisorInboundAgentsSnapshotKey(u"in-hot"_s, 5));
    keep(clientSupervisorInboundAgentsSnapshotKey(u"in-hot"_s, 6));
    keep(clientSupervisorInboundCampaignsSnapshotKey(6));
    const ClientPageSnapshotKey other(u"supervisor"_s, u"outbound-campaigns"_s, u"all"_s, 5);
    keep(other);

    auto *page = section(ClientSupervisorRoute::inboundCampaignEdit(u"in-hot"_s));
    load(settingsOf(u"Горячая линия"_s, u"q-main"_s));
    type(Editor::titleFieldKey, u"Новая линия"_s);
    press(Editor::saveKey);
    directory->next = directoryOf(u"Новая линия"_s, 2);
    fixture.inboundCampaigns->settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
    settle();
    EXPECT_EQ(
        routes,
        QStringList{ClientSupervisorRoute::inboundCampaignDetail(u"in-hot"_s).toApplicationRoute().toUri()});
    EXPECT_FALSE(cache.read<int>(clientSupervisorInboundCampaignsSnapshotKey(5)));
    EXPECT_FALSE(cache.read<int>(clientSupervisorInboundAgentsSnapshotKey(u"in-hot"_s, 5)));
    EXPECT_TRUE(cache.read<int>(clientSupervisorInboundAgentsSnapshotKey(u"in-hot"_s, 6)));
    EXPECT_TRUE(cache.read<int>(clientSupervisorInboundCampaignsSnapshotKey(6)));
    EXPECT_TRUE(cache.read<int>(other));

    // The host's back request reaches the editor's leave flow through the section page.
    type(Editor::slugFieldKey, u"edited"_s);
    page->requestClose();
    settle();
    ASSERT_NE(dialog(), nullptr);
    dialog()->cancelButton()->props().onPressed();
    settle();
    EXPECT_EQ(backs, 0);
}

}  // namespace
}  // namespace vexo
