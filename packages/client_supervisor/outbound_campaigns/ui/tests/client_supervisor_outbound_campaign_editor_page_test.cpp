#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <deque>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_editor.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Page = ClientSupervisorOutboundCampaignEditorPage;
using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

VexoClientFailure refused() {
    return VexoClientFailure(u"supervisor.outbound.unavailable"_s, u"Сервер недоступен."_s,
                             u"supervisor.outbound.save_scheduler"_s, u"supervisor_outbound_campaigns"_s);
}

// The forced reloads of the directory wait for the test's answer.
class HeldDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        answers.emplace_back();
        return answers.back().future();
    }
    std::deque<async::Completer<VexoClientResult<DirectorySnapshot>>> answers;
};

class OutboundCampaignEditorPageTest : public ::testing::Test {
protected:
    OutboundCampaignEditorPageTest() : scope(VexoThemeData::defaultLight()) {
        const DirectorySnapshot snapshot =
            DirectorySnapshot::build({.queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Общая линия"_s},
                                                 DirectoryQueue{.id = u"q-2"_s, .title = u"Продажи"_s}}},
                                     1);
        fixture.directory->publish(snapshot);
        reloads->publish(snapshot);
    }
    ~OutboundCampaignEditorPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void make(std::optional<QString> id = {}) {
        ClientSupervisorDependencies dependencies = fixture.dependencies();
        dependencies.directoryRepository = reloads;
        page = new Page({.dependencies = dependencies,
                         .outboundId = std::move(id),
                         .onClose = [this] { ++closes; },
                         .onSaved = [this](const QString &id) { saved.append(id); },
                         .onArchived = [this] { ++archived; },
                         .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        scope.setChild(page);
        scope.resize(1100, 760);
        scope.show();
        settle();
    }
    // An existing campaign c1 whose settings came back.
    void makeLoaded(const QString &queueId = u"q-1"_s) {
        make(u"c1"_s);
        ASSERT_FALSE(fixture.outboundCampaigns->settingsLoads.empty());
        fixture.outboundCampaigns->settingsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundSettingsSnapshot(
                u"c1"_s, SupervisorOutboundSettings({.title = u"Весна"_s,
                                                     .queueId = queueId,
                                                     .maxAttempts = 3,
                                                     .retryDelay = 120s,
                                                     .maxConcurrent = 4,
                                                     .concurrentCoefficient = 1.0}))));
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.findChild<T *>(key);
    }
    void type(const QString &key, const QString &text) {
        auto *input = find<VexoTextInput>(key);
        ASSERT_NE(input, nullptr) << key.toStdString();
        qobject_cast<QLineEdit *>(input->editor())->setText(text);
        settle();
    }
    void press(const QString &key) {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    bool enabled(const QString &key) const { return find(key)->isEnabled(); }
    std::optional<QString> info() const {
        auto *bar = find<VexoInfoBar>(Page::infoKey);
        if (!bar->isVisibleTo(page)) return std::nullopt;
        return bar->props().title;
    }
    VexoContentDialog *question(const QString &key) const { return find<VexoContentDialog>(key); }
    template <class Call>
    void answer(std::deque<Call> &calls, std::optional<VexoClientFailure> failure = {}) {
        ASSERT_FALSE(calls.empty());
        if (failure) {
            calls.back().answer.complete(VexoClientFailureResult(*failure));
        } else {
            calls.back().answer.complete(vexoClientSuccessWithoutValue);
        }
        settle();
    }
    void answerReload(std::optional<VexoClientFailure> failure = {}) {
        ASSERT_FALSE(reloads->answers.empty());
        auto completer = std::move(reloads->answers.front());
        reloads->answers.pop_front();
        if (failure) {
            completer.complete(VexoClientFailureResult(*failure));
        } else {
            completer.complete(VexoClientSuccess(reloads->snapshot()));
        }
        settle();
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    std::shared_ptr<HeldDirectory> reloads = std::make_shared<HeldDirectory>();
    Page *page = nullptr;
    int closes = 0;
    int archived = 0;
    QStringList saved;
    QStringList reported;
};

TEST_F(OutboundCampaignEditorPageTest, ANewCampaignIsUnsavedFromTheStartAndAsksBeforeClosing) {
    make();
    EXPECT_EQ(find(Page::titleKey)->accessibleName(), u"Кампания:  Новая кампания"_s);
    EXPECT_EQ(find(Page::archiveKey), nullptr);
    auto *header = find<VexoFullPageEditorHeader>(Page::headerKey);
    ASSERT_EQ(header->tabButtons().size(), 2u);
    EXPECT_EQ(header->tabButtons()[0]->props().item.label, u"Настройки"_s);
    EXPECT_EQ(find(Page::formContentKey)->width(), 350);
    EXPECT_EQ(find<VexoTextInput>(Page::linesKey)->controller().text(), u"1"_s);
    EXPECT_EQ(find<VexoTextInput>(Page::delayKey)->controller().text(), u"60"_s);

    // Escape and "Остаться" both answer no; only "Закрыть" leaves.
    for (const bool escape : {true, false}) {
        press(Page::cancelKey);
        auto *dialog = question(Page::discardDialogKey);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->props().title, u"Закрыть редактор?"_s);
        EXPECT_LE(dialog->maximumWidth(), 368);
        if (escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        settle();
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(question(Page::discardDialogKey), nullptr);
    }
    press(Page::cancelKey);
    auto *confirm = find<VexoButton>(Page::discardConfirmKey);
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    EXPECT_EQ(closes, 1);
}

TEST_F(OutboundCampaignEditorPageTest, AnUnchangedCampaignClosesAtOnce) {
    makeLoaded();
    EXPECT_EQ(find(Page::titleKey)->accessibleName(), u"Кампания:  Весна"_s);
    EXPECT_FALSE(enabled(Page::saveKey)) << "nothing to save";
    page->requestClose();
    settle();
    EXPECT_EQ(question(Page::discardDialogKey), nullptr);
    EXPECT_EQ(closes, 1);
}

TEST_F(OutboundCampaignEditorPageTest, NumbersAreCheckedAsTheyAreTypedAndBlockSaving) {
    struct Row {
        const char *name;
        QString key;
        QString text;
        std::optional<QString> error;
    };
    const QList<Row> rows{
        {"lines emptied", Page::linesKey, u""_s, u"Заполните поле «Количество линий»."_s},
        {"lines again", Page::linesKey, u"5"_s, {}},
        {"attempts too large", Page::attemptsKey, u"99999999999"_s,
         u"Поле «Максимальное количество попыток дозвона»: введите допустимое целое число."_s},
        {"attempts again", Page::attemptsKey, u"2"_s, {}},
        {"minimum talk emptied", Page::minimumTalkKey, u""_s,
         u"Укажите минимальную продолжительность звонка в секундах (0 или больше)."_s},
        {"minimum talk again", Page::minimumTalkKey, u"15"_s, {}},
        {"coefficient emptied", Page::coefficientKey, u""_s, u"Укажите коэффициент дозвона."_s},
        {"coefficient with a comma", Page::coefficientKey, u"1,5"_s, {}},
    };
    makeLoaded();
    type(Page::titleInputKey, u"Весна 2"_s);
    ASSERT_TRUE(enabled(Page::saveKey));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        type(row.key, row.text);
        EXPECT_EQ(info(), row.error);
        EXPECT_EQ(enabled(Page::saveKey), !row.error.has_value());
    }
    const auto &settings = *page->controller().state().settings;
    EXPECT_EQ(settings.maxConcurrent(), 5);
    EXPECT_EQ(settings.maxAttempts(), 2);
    EXPECT_EQ(settings.minimumTalkDuration(), Duration(15s));
    EXPECT_DOUBLE_EQ(settings.concurrentCoefficient(), 1.5);

    // Letters never reach the field.
    type(Page::linesKey, u"7x"_s);
    EXPECT_EQ(find<VexoTextInput>(Page::linesKey)->controller().text(), u"5"_s);
}

TEST_F(OutboundCampaignEditorPageTest, FieldErrorsKeepTheOrderTheyArose) {
    makeLoaded();
    type(Page::delayKey, u""_s);
    type(Page::linesKey, u""_s);
    EXPECT_EQ(info(), u"Заполните поле «Задержка между попытками дозвона»."_s);
    ASSERT_EQ(page->fieldErrors().size(), 2);
    EXPECT_EQ(page->fieldErrors()[1].first, u"lines"_s);
    type(Page::delayKey, u"90"_s);
    EXPECT_EQ(info(), u"Заполните поле «Количество линий»."_s);
}

TEST_F(OutboundCampaignEditorPageTest, CoefficientsShowWithoutTrailingZeros) {
    const QList<QPair<double, QString>> rows{
        {1.0, u"1"_s}, {1.5, u"1.5"_s}, {0.33333, u"0.3333"_s}, {2.25, u"2.25"_s}, {10.0, u"10"_s}};
    for (const auto &[value, text] : rows) EXPECT_EQ(Page::formatCoefficient(value), text) << value;
    makeLoaded();
    EXPECT_EQ(find<VexoTextInput>(Page::coefficientKey)->controller().text(), u"1"_s);
}

TEST_F(OutboundCampaignEditorPageTest, AQueueGoneFromTheDirectoryShowsAsUnavailableAndIsRefused) {
    makeLoaded(u"q-gone"_s);
    auto *queue = find<VexoComboBox>(Page::queueKey);
    ASSERT_GE(queue->props().items.size(), 3);
    EXPECT_EQ(queue->props().items[0], (VexoComboBox::Item{u"q-gone"_s, u"q-gone (недоступен)"_s}));
    EXPECT_EQ(queue->props().items[1].label, u"Общая линия"_s);
    EXPECT_EQ(queue->currentValue(), u"q-gone"_s);

    type(Page::titleInputKey, u"Весна 2"_s);
    press(Page::saveKey);
    EXPECT_EQ(info(), u"Выберите доступный групповой номер."_s);
    EXPECT_TRUE(fixture.outboundCampaigns->settingsSaves.empty());

    queue->choose(u"q-2"_s);
    settle();
    EXPECT_EQ(page->controller().state().settings->queueId(), u"q-2"_s);
    EXPECT_EQ(queue->props().items.size(), 2) << "the unavailable item goes with the choice";
}

TEST_F(OutboundCampaignEditorPageTest, SettingsStoredWithoutTheScheduleIsAWarningAndCanBeSavedAgain) {
    make();
    type(Page::titleInputKey, u"Весенний обзвон"_s);
    find<VexoComboBox>(Page::queueKey)->choose(u"q-1"_s);
    settle();
    QTest::mouseClick(find<VexoFullPageEditorHeader>(Page::headerKey)->tabButtons()[1], Qt::LeftButton);
    settle();
    ASSERT_NE(page->scheduleEditor(), nullptr);
    ASSERT_TRUE(page->controller().upsertInterval(Interval(u"a"_s, 540, 1080, {Day::monday})));
    settle();

    press(Page::saveKey);
    EXPECT_FALSE(enabled(Page::saveKey)) << "while saving";
    EXPECT_FALSE(enabled(Page::cancelKey));
    answer(fixture.outboundCampaigns->settingsSaves);
    answerReload();
    answer(fixture.outboundCampaigns->schedulerSaves, refused());
    EXPECT_EQ(info(), u"Настройки сохранены, расписание не сохранено"_s);
    auto *bar = find<VexoInfoBar>(Page::infoKey);
    EXPECT_EQ(bar->props().severity, VexoInfoBarSeverity::warning);
    EXPECT_EQ(bar->props().content, u"Сервер недоступен."_s);
    EXPECT_TRUE(enabled(Page::saveKey));
    EXPECT_TRUE(saved.isEmpty());

    press(Page::saveKey);
    answer(fixture.outboundCampaigns->schedulerSaves);
    EXPECT_EQ(saved, QStringList{page->controller().outboundId()});
}

TEST_F(OutboundCampaignEditorPageTest, AnArchiveWhoseReloadFailedOffersTheReloadAndLocksTheEditor) {
    makeLoaded();
    auto *archive = find<VexoButton>(Page::archiveKey);
    EXPECT_EQ(archive->props().text, u"Архивировать"_s);
    EXPECT_EQ(archive->props().variant, VexoButtonVariant::danger);

    // Escape is no.
    press(Page::archiveKey);
    auto *dialog = question(Page::archiveDialogKey);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->props().title, u"Архивировать кампанию?"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(fixture.outboundCampaigns->archives.empty());

    press(Page::archiveKey);
    auto *confirm = find<VexoButton>(Page::archiveConfirmKey);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->props().variant, VexoButtonVariant::danger);
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    ASSERT_EQ(fixture.outboundCampaigns->archives.size(), 1u);
    answer(fixture.outboundCampaigns->archives);
    answerReload(VexoClientFailure(u"directory.unavailable"_s, u"Справочник недоступен."_s,
                                   u"directory.load"_s, u"directory"_s));
    EXPECT_EQ(archived, 0);
    EXPECT_EQ(info(), u"Кампания архивирована, справочник не обновлён"_s);
    EXPECT_EQ(archive->props().text, u"Обновить справочник"_s);
    EXPECT_EQ(archive->props().variant, VexoButtonVariant::secondary);
    EXPECT_FALSE(enabled(Page::saveKey));
    EXPECT_FALSE(enabled(Page::titleInputKey));
    const auto *header = find<VexoFullPageEditorHeader>(Page::headerKey);
    EXPECT_FALSE(header->props().onTabSelected) << "the tabs are inert";

    press(Page::archiveKey);
    EXPECT_EQ(question(Page::archiveDialogKey), nullptr) << "the reload asks nothing";
    answerReload();
    EXPECT_EQ(archived, 1);
    EXPECT_EQ(fixture.outboundCampaigns->archives.size(), 1u);
}

}  // namespace
}  // namespace vexo
