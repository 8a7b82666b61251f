#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_import_dialog.h"
#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_page.h"
#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/files/tests/workbook_samples.h"
#include "client_supervisor/testing/fake_supervisor_call_limits_repository.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_combo_box.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Limit = std::optional<qint64>;
using Dialog = ClientSupervisorCallLimitsImportMappingDialog;

// A sheet of inline strings; "" leaves the cell out.
QByteArray workbook(const QList<QStringList> &table) {
    QByteArray rows;
    for (qsizetype r = 0; r < table.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < table[r].size(); ++c) {
            if (table[r][c].isEmpty()) continue;
            rows += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) +
                    "\" t=\"inlineStr\"><is><t>" + table[r][c].toHtmlEscaped().toUtf8() + "</t></is></c>";
        }
        rows += "</row>";
    }
    return testing::workbookWith(rows);
}

// ivan, lev and petr have limits; max and nina have none; anna's department is not managed.
const QByteArray limitsFile = workbook({{u"ID пользователя"_s, u"ФИО"_s, u"Лимит"_s},
                                        {u"LEV"_s, u""_s, u"6"_s},
                                        {u"max"_s, u""_s, u"3"_s},
                                        {u""_s, u"нина"_s, u""_s},
                                        {u"anna"_s, u""_s, u"5"_s}});

bool shown(const QWidget *widget) {
    return widget && widget->isVisibleTo(widget->window());
}

class CallLimitsImportTest : public ::testing::Test {
protected:
    CallLimitsImportTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {{.id = u"ivan"_s, .name = u"Иван"_s, .departmentId = u"d-msk"_s},
                       {.id = u"lev"_s, .name = u"Лев"_s, .departmentId = u"d-msk"_s},
                       {.id = u"max"_s, .name = u"Макс"_s, .departmentId = u"d-msk"_s},
                       {.id = u"nina"_s, .name = u"Нина"_s, .departmentId = u"d-msk"_s},
                       {.id = u"petr"_s, .name = u"Пётр"_s, .departmentId = u"d-south"_s},
                       {.id = u"anna"_s, .name = u"Анна"_s, .departmentId = u"d-acc"_s}},
             .departments = {{.id = u"d-msk"_s, .title = u"Москва"_s},
                             {.id = u"d-south"_s, .title = u"Юг"_s},
                             {.id = u"d-acc"_s, .title = u"Бухгалтерия"_s}}},
            1));
    }
    ~CallLimitsImportTest() override {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openEditor() {
        auto bundle = fixture.dependencies();
        bundle.callLimits = limits;
        page.reset(ClientSupervisorCallLimitsPage::create(ClientSupervisorCallLimitsPage::Props{
            .route = ClientSupervisorRoute::callLimitsEdit(),
            .dependencies = bundle,
            .pageStateStore = &pageState,
            .onNavigate = [](const ClientApplicationRoute &) {},
            .localFiles = [this]() -> VexoLocalFileGateway & { return files; },
            .onFailure = [](const VexoClientFailure &) {}}));
        page->resize(1000, 640);
        page->show();
        settle();
        fixture.departments->departmentLoads.back().complete(
            VexoClientSuccess(QStringList{u"d-msk"_s, u"d-south"_s}));
        limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(
            {{u"ivan"_s, 3, 10}, {u"lev"_s, 1, 4}, {u"petr"_s, 0, 2}, {u"anna"_s, 5, 6}})));
        settle();
        ASSERT_TRUE(page->controller().state().loaded);
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            scheduler.flushMicrotasks();
            QCoreApplication::processEvents();
        }
        scheduler.flushMicrotasks();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        for (T *widget : page->window()->findChildren<T *>(key))
            if (shown(widget)) return widget;
        return nullptr;
    }
    Dialog *dialog() const {
        for (Dialog *open : page->window()->findChildren<Dialog *>())
            if (!open->isClosing()) return open;
        return nullptr;
    }
    void press(const char *key) {
        auto *button = find<VexoButton>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        ASSERT_TRUE(button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void startImport() {
        auto *button = find<ClientSupervisorAgentImportButton>(u"call-limits-import"_s);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    QString text(const char *key) const {
        auto *block = find<ClientSupervisorTextBlock>(QString::fromLatin1(key));
        return block ? block->props().text : u"<none>"_s;
    }
    Limit edited(const QString &id) const {
        for (const auto &row : page->controller().state().editableRows)
            if (row.userId == id) return row.limit;
        return -1;
    }
    bool included(const QString &id) const { return rowLimit(id) != Limit(-1); }
    Limit rowLimit(const QString &id) const {
        for (const auto &row : page->controller().state().rows)
            if (row.userId == id) return row.limit;
        return -1;
    }
    VexoTextInput *limitInput(const QString &id) const {
        return find<VexoTextInput>(u"limit-input-"_s + id + u'-' + QString::number(page->inputRevision()));
    }
    void type(const QString &id, const QString &value) {
        auto *line = qobject_cast<QLineEdit *>(limitInput(id)->editor());
        line->setFocus();
        line->selectAll();
        line->insert(value);
        settle();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::shared_ptr<FakeSupervisorCallLimitsRepository> limits =
        std::make_shared<FakeSupervisorCallLimitsRepository>();
    MemoryClientPageStateStore pageState;
    FakeLocalFileGateway files;
    std::unique_ptr<ClientSupervisorCallLimitsPage> page;
};

TEST_F(CallLimitsImportTest, AWorkbookAddsAndUpdatesOperatorsInTheDraft) {
    openEditor();
    type(u"lev"_s, u"12a"_s);
    ASSERT_EQ(page->invalidLimitKeys(), QSet<QString>{u"lev"_s});
    files.answerPick(VexoLocalFile(u"limits.xlsx"_s, limitsFile));
    startImport();

    ASSERT_EQ(files.pickRequests().size(), 1);
    EXPECT_EQ(files.pickRequests()[0],
              VexoLocalFilePickRequest(u"Импорт агентов и лимитов"_s, 10485760, {u"xlsx"_s}));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(page->isImporting());
    EXPECT_EQ(text(Dialog::introKey), u"Найдено строк: 4. Выберите столбцы первого листа."_s);
    EXPECT_EQ(find<VexoComboBox>(u"call-limits-import-field-limit"_s)->currentValue(), u"2"_s);
    press(Dialog::checkKey);

    ASSERT_NE(dialog()->preview(), nullptr);
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Проверка импорта"_s);
    EXPECT_EQ(text(ClientSupervisorCallLimitsImportPreviewDialog::countsKey),
              u"Корректных строк: 3. Ошибок: 1."_s);
    EXPECT_EQ(find<VexoButton>(QString::fromLatin1(ClientSupervisorCallLimitsImportPreviewDialog::confirmKey))
                  ->props()
                  .text,
              u"Только корректные (3)"_s);
    press(ClientSupervisorCallLimitsImportPreviewDialog::confirmKey);
    settle();

    EXPECT_FALSE(page->isImporting());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(edited(u"lev"_s), Limit(6));
    EXPECT_EQ(edited(u"max"_s), Limit(3));
    EXPECT_TRUE(included(u"nina"_s));
    EXPECT_EQ(edited(u"nina"_s), Limit());
    EXPECT_EQ(edited(u"ivan"_s), Limit(10));
    // anna is no candidate: her limit stays.
    EXPECT_EQ(rowLimit(u"anna"_s), Limit(6));
    // The inputs are new ones with the imported values, and lev's invalid text is gone.
    EXPECT_EQ(page->inputRevision(), 1);
    EXPECT_TRUE(page->invalidLimitKeys().isEmpty());
    ASSERT_NE(limitInput(u"lev"_s), nullptr);
    EXPECT_EQ(limitInput(u"lev"_s)->controller().text(), u"6"_s);
    EXPECT_EQ(limitInput(u"max"_s)->controller().text(), u"3"_s);
    EXPECT_EQ(find<VexoInfoBar>(u"call-limits-error"_s), nullptr);
    auto *notice = find<VexoInfoBar>(u"call-limits-import-notice"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->props().title, u"Агенты добавлены в черновик"_s);
    EXPECT_EQ(notice->props().content, u"Добавлено или обновлено: 3. Нажмите «Сохранить» для применения."_s);
    EXPECT_TRUE(find<VexoButton>(u"call-limits-save"_s)->isEnabled());
}

TEST_F(CallLimitsImportTest, AFailedReadShowsItsMessageUnderTheFailedTitle) {
    struct Case {
        const char *name;
        std::function<void(FakeLocalFileGateway &)> arrange;
        QString notice;
    };
    const QList<Case> cases = {
        {"not a workbook",
         [](FakeLocalFileGateway &f) { f.answerPick(VexoLocalFile(u"x.xlsx"_s, "not a zip")); },
         u"Не удалось прочитать XLSX: "_s},
        {"an empty file", [](FakeLocalFileGateway &f) { f.answerPick(VexoLocalFile(u"x.xlsx"_s, {})); },
         u"Файл XLSX пуст."_s},
        {"no header row",
         [](FakeLocalFileGateway &f) { f.answerPick(VexoLocalFile(u"x.xlsx"_s, workbook({}))); },
         u"В первой строке XLSX нет заголовков."_s},
        {"an unreadable file",
         [](FakeLocalFileGateway &f) { f.failPickWith(VexoLocalFileFailureKind::unreadable); },
         u"Не удалось прочитать выбранный файл."_s},
    };
    openEditor();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(files);
        startImport();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_FALSE(page->isImporting());
        auto *notice = find<VexoInfoBar>(u"call-limits-import-notice"_s);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->props().title, u"Не удалось импортировать агентов"_s);
        EXPECT_EQ(notice->props().severity, VexoInfoBarSeverity::error);
        EXPECT_TRUE(notice->props().content.startsWith(c.notice)) << notice->props().content.toStdString();
    }
    EXPECT_FALSE(page->controller().state().dirty);
}

TEST_F(CallLimitsImportTest, ACancelledPickOrDialogChangesNothing) {
    openEditor();
    startImport();  // no file chosen
    EXPECT_FALSE(page->isImporting());
    EXPECT_FALSE(page->importNotice().has_value());

    files.answerPick(VexoLocalFile(u"limits.xlsx"_s, limitsFile));
    startImport();
    ASSERT_NE(dialog(), nullptr);
    press(Dialog::cancelKey);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(page->isImporting());
    EXPECT_FALSE(page->importNotice().has_value());
    EXPECT_FALSE(page->controller().state().dirty);
    EXPECT_EQ(page->inputRevision(), 0);
}

TEST_F(CallLimitsImportTest, ThePageClosingMidFlowLeavesTheEditorAlone) {
    openEditor();
    files.answerPick(VexoLocalFile(u"limits.xlsx"_s, limitsFile));
    // Gone before the pick answers.
    auto *button = find<ClientSupervisorAgentImportButton>(u"call-limits-import"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    page.reset();
    settle();
    EXPECT_TRUE(limits->saves.empty());

    // Gone with the mapping dialog open: the dialog goes too.
    openEditor();
    startImport();
    QPointer<Dialog> open = dialog();
    ASSERT_FALSE(open.isNull());
    page.reset();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(limits->saves.empty());
}

class MappingDialogTest : public ::testing::Test {
protected:
    ~MappingDialogTest() override {
        delete dialog;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open(QStringList headers) {
        host.resize(700, 520);
        host.show();
        dialog = new Dialog({.parent = &host,
                             .inspection = {.headers = std::move(headers), .rowCount = 2},
                             .onCheck = [this](const ClientSupervisorCallLimitsImportMapping &mapping) {
                                 checked.append(mapping);
                                 checks.emplace_back();
                                 return checks.back().future();
                             }});
        answer = dialog->answer();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        scheduler.flushMicrotasks();
    }
    template <class T = QWidget>
    T *find(const char *key) const {
        for (T *widget : host.window()->findChildren<T *>(QString::fromLatin1(key)))
            if (widget->isVisibleTo(host.window())) return widget;
        return nullptr;
    }
    QString text(const char *key) const {
        auto *block = find<ClientSupervisorTextBlock>(key);
        return block ? block->props().text : u"<none>"_s;
    }
    VexoButton *button(const char *key) const { return find<VexoButton>(key); }

    async::FakeScheduler scheduler;
    QWidget host;
    QPointer<Dialog> dialog;
    async::Future<std::optional<ClientSupervisorCallLimitsImportLimits>> answer;
    QList<ClientSupervisorCallLimitsImportMapping> checked;
    std::list<async::Completer<ClientSupervisorCallLimitsImportResult>> checks;
};

TEST_F(MappingDialogTest, TellsTheFirstBrokenRuleOfTheChoice) {
    open({u"Код"_s, u"Имя"_s, u""_s});
    struct Step {
        Dialog::Field field;
        std::optional<int> column;
        QString invalid;
    };
    EXPECT_EQ(text(Dialog::invalidKey), u"Выберите столбец лимита."_s);
    EXPECT_EQ(find<VexoComboBox>("call-limits-import-field-full-name")->currentValue(), u"1"_s);
    const QList<Step> steps = {
        {Dialog::fullName, std::nullopt, u"Выберите столбец ID или ФИО."_s},
        {Dialog::userId, 0, u"Выберите столбец лимита."_s},
        {Dialog::limit, 0, u"Для полей нужно выбрать разные столбцы."_s},
        {Dialog::limit, 2, u"<none>"_s},
        {Dialog::limit, -1, u"Выберите столбец лимита."_s},
    };
    for (const Step &step : steps) {
        dialog->setColumn(step.field, step.column);
        settle();
        EXPECT_EQ(text(Dialog::invalidKey), step.invalid);
        EXPECT_EQ(button(Dialog::checkKey)->isEnabled(), step.invalid == u"<none>"_s);
    }
    // The pickers list "Не выбрано" and every column by its letters.
    auto *picker = find<VexoComboBox>("call-limits-import-field-limit");
    QStringList labels;
    for (const auto &item : picker->props().items) labels << item.label;
    EXPECT_EQ(labels, (QStringList{u"Не выбрано"_s, u"A — Код"_s, u"B — Имя"_s, u"C — (без заголовка)"_s}));
}

TEST_F(MappingDialogTest, HoldsStillWhileCheckingAndKeepsAFailedCheckMessage) {
    open({u"ID"_s, u"ФИО"_s, u"Лимит"_s});
    QTest::mouseClick(button(Dialog::checkKey), Qt::LeftButton);
    settle();
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0], (ClientSupervisorCallLimitsImportMapping{0, 1, 2}));
    EXPECT_EQ(button(Dialog::checkKey)->props().text, u"Проверка…"_s);
    EXPECT_FALSE(button(Dialog::checkKey)->isEnabled());
    EXPECT_FALSE(button(Dialog::cancelKey)->isEnabled());
    EXPECT_FALSE(find<VexoComboBox>("call-limits-import-field-limit")->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    settle();
    EXPECT_FALSE(answer.isCompleted());

    checks.back().completeError(
        ClientSupervisorXlsxException(ClientSupervisorXlsxFailureKind::tooManyRows,
                                      u"В XLSX слишком много строк: 20001, максимум 20000."_s));
    settle();
    EXPECT_EQ(text(Dialog::checkErrorKey), u"В XLSX слишком много строк: 20001, максимум 20000."_s);
    EXPECT_EQ(button(Dialog::checkKey)->props().text, u"Проверить"_s);
    // A new choice keeps the message; another failure replaces it.
    dialog->setColumn(Dialog::fullName, std::nullopt);
    settle();
    EXPECT_EQ(text(Dialog::checkErrorKey), u"В XLSX слишком много строк: 20001, максимум 20000."_s);
    QTest::mouseClick(button(Dialog::checkKey), Qt::LeftButton);
    settle();
    checks.back().completeError(std::runtime_error("boom"));
    settle();
    EXPECT_EQ(text(Dialog::checkErrorKey), u"Не удалось проверить файл. Повторите проверку."_s);
    EXPECT_FALSE(answer.isCompleted());
}

TEST_F(MappingDialogTest, ThePreviewGoesBackOrClosesAsItsCountsAllow) {
    open({u"ID"_s, u"ФИО"_s, u"Лимит"_s});
    using Preview = ClientSupervisorCallLimitsImportPreviewDialog;
    struct Case {
        const char *name;
        ClientSupervisorCallLimitsImportResult result;
        QString close;
        QString confirm;
    };
    const ClientSupervisorCallLimitsImportError noData{u"В файле нет данных для импорта"_s, 1, std::nullopt};
    const QList<Case> cases = {
        {"nothing accepted", {{}, {noData}}, u"Закрыть"_s, u"<none>"_s},
        {"all accepted", {{{u"ivan"_s, 5}, {u"max"_s, {}}}, {}}, u"Отмена"_s, u"Импортировать (2)"_s},
        {"some accepted", {{{u"ivan"_s, 5}}, {noData}}, u"Отмена"_s, u"Только корректные (1)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(button(Dialog::checkKey), Qt::LeftButton);
        settle();
        checks.back().complete(c.result);
        settle();
        ASSERT_NE(dialog->preview(), nullptr);
        EXPECT_EQ(button(Preview::closeKey)->props().text, c.close);
        auto *confirm = button(Preview::confirmKey);
        EXPECT_EQ(confirm ? confirm->props().text : u"<none>"_s, c.confirm);
        QTest::mouseClick(button(Preview::backKey), Qt::LeftButton);
        settle();
        EXPECT_EQ(dialog->preview(), nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), u"Импорт операторов"_s);
        EXPECT_EQ(dialog->state().mapping(), (ClientSupervisorCallLimitsImportMapping{0, 1, 2}));
    }
    EXPECT_FALSE(answer.isCompleted());
    QTest::mouseClick(button(Dialog::checkKey), Qt::LeftButton);
    settle();
    checks.back().complete(cases[1].result);
    settle();
    QTest::mouseClick(button(Preview::confirmKey), Qt::LeftButton);
    settle();
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(),
              (std::optional(ClientSupervisorCallLimitsImportLimits{{u"ivan"_s, 5}, {u"max"_s, {}}})));
}

TEST(CallLimitsImportErrorLine, NamesTheCellOrTheRow) {
    EXPECT_EQ(clientSupervisorCallLimitsImportErrorLine({u"Плохо"_s, 5, 2}), u"C5 — Плохо"_s);
    EXPECT_EQ(clientSupervisorCallLimitsImportErrorLine({u"Плохо"_s, 12, 27}), u"AB12 — Плохо"_s);
    EXPECT_EQ(clientSupervisorCallLimitsImportErrorLine({u"Плохо"_s, 5, std::nullopt}),
              u"Строка 5 — Плохо"_s);
}

}  // namespace
}  // namespace vexo
