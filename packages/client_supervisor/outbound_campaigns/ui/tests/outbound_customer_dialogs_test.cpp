#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using ImportDialog = OutboundCustomerImportDialog;
using SelectionDialog = OutboundCustomerSelectionDialog;
using Policy = SupervisorOutboundCustomerConflictPolicy;

// A workbook of inline strings, the first row the headers.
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
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>" +
        rows + "</sheetData></worksheet>";
    const QByteArray book =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    return testing::makeTestZip({{"xl/workbook.xml", book},
                                 {"xl/_rels/workbook.xml.rels", rels},
                                 {"xl/worksheets/sheet1.xml", sheet}});
}

class DialogTest : public ::testing::Test {
protected:
    DialogTest() : scope(VexoThemeData::defaultLight()) {
        page = new QWidget;
        scope.setChild(page);
        scope.resize(900, 640);
        scope.show();
    }
    ~DialogTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T = QWidget>
    T *find(const char *key) const {
        return scope.window()->findChild<T *>(QString::fromLatin1(key));
    }
    bool enabled(const char *key) const {
        auto *button = find<VexoButton>(key);
        return button != nullptr && button->isVisible() && bool(button->props().onPressed);
    }
    bool shown(const char *key) const {
        auto *widget = find(key);
        return widget != nullptr && widget->isVisible();
    }
    void press(const char *key) {
        auto *button = find<VexoButton>(key);
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    QWidget *page = nullptr;
};

class ImportDialogTest : public DialogTest {
protected:
    ImportDialog *open(const QList<QStringList> &table) {
        const QStringList headers = table.front();
        ImportDialog *dialog =
            new ImportDialog({.parent = page,
                              .file = VexoLocalFile(u"customers.xlsx"_s, workbook(table)),
                              .inspection = {headers, table.size() - 1},
                              .onSubmit = [this](const OutboundCustomerImportDialogResult &result) {
                                  submitted.append(result.policy);
                                  async::Completer<bool> answer;
                                  answers.push_back(answer);
                                  return answer.future();
                              }});
        answer = dialog->answer();
        settle();
        return dialog;
    }
    ImportDialog *dialog() const { return find<ImportDialog>(ImportDialog::key); }
    VexoComboBox *field(int index) const {
        return scope.window()->findChild<VexoComboBox *>(QString::fromLatin1(ImportDialog::fieldKeyPrefix) +
                                                         QString::number(index));
    }

    const QList<QStringList> valid = {{u"ID"_s, u"Телефон"_s, u"Имя"_s},
                                      {u"a-1"_s, u"+79001234567"_s, u"Анна"_s},
                                      {u"a-2"_s, u"+79001234568"_s, u"Борис"_s}};
    QList<Policy> submitted;
    std::vector<async::Completer<bool>> answers;
    async::Future<std::optional<OutboundCustomerImportDialogResult>> answer;
};

TEST_F(ImportDialogTest, TheHeadersMapTheRequiredFieldsAndTheCheckIsOfferedAtOnce) {
    open({{u" ID "_s, u"Телефон"_s, u"Комментарий"_s, u""_s}, {u"a-1"_s, u"+79001234567"_s}});
    EXPECT_EQ(dialog()->state().columns[0], 0);
    EXPECT_EQ(dialog()->state().columns[1], 1);
    EXPECT_EQ(dialog()->state().columns[2], std::nullopt);
    EXPECT_EQ(dialog()->state().columns[3], 2);
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Сопоставление колонок"_s);
    EXPECT_TRUE(enabled(ImportDialog::checkKey));
    EXPECT_EQ(field(1)->currentText(), u"B — Телефон"_s);
    EXPECT_EQ(field(2)->currentText(), u"Не импортировать"_s);
    EXPECT_EQ(field(2)->itemText(4), u"D — (без заголовка)"_s);
    // A required field without a column asks for one.
    dialog()->dismiss();
    settle();
    open({{u"Код"_s, u"Телефон"_s}, {u"a-1"_s, u"+79001234567"_s}});
    EXPECT_EQ(field(0)->currentText(), u"Выберите колонку"_s);
    EXPECT_FALSE(enabled(ImportDialog::checkKey));

    struct Case {
        int column;
        QString letters;
    };
    for (const Case &c :
         {Case{0, u"A"_s}, Case{25, u"Z"_s}, Case{26, u"AA"_s}, Case{701, u"ZZ"_s}, Case{702, u"AAA"_s}})
        EXPECT_EQ(outboundCustomerImportColumnLetters(c.column), c.letters);
}

TEST_F(ImportDialogTest, OneColumnForTwoOptionalFieldsShowsTheBarAndBlocksTheCheck) {
    open(valid);
    EXPECT_FALSE(shown(ImportDialog::duplicateKey));
    field(3)->choose(u"2"_s);  // "Комментарий" = "Имя"'s column
    EXPECT_TRUE(shown(ImportDialog::duplicateKey));
    EXPECT_EQ(find<VexoInfoBar>(ImportDialog::duplicateKey)->props().title,
              u"Одна колонка выбрана для нескольких полей"_s);
    EXPECT_FALSE(enabled(ImportDialog::checkKey));
    field(3)->choose(u"__none__"_s);
    EXPECT_FALSE(shown(ImportDialog::duplicateKey));
    EXPECT_TRUE(enabled(ImportDialog::checkKey));
}

TEST_F(ImportDialogTest, APreviewWithoutValidRowsOffersNoImport) {
    open({{u"ID"_s, u"Телефон"_s}, {u"a-1"_s, u"не номер"_s}});
    press(ImportDialog::checkKey);
    ASSERT_TRUE(dialog()->state().preview.has_value());
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Проверка импорта"_s);
    EXPECT_EQ(find<VexoButton>(ImportDialog::submitKey)->props().text, u"Импортировать 0"_s);
    EXPECT_FALSE(enabled(ImportDialog::submitKey));
    EXPECT_TRUE(shown(ImportDialog::errorsKey));
    EXPECT_FALSE(shown(ImportDialog::truncatedKey));
}

TEST_F(ImportDialogTest, EscapeWhileCheckingDoesNothingAndABadFileShowsTheCheckFailure) {
    open(valid);
    press(ImportDialog::checkKey);  // settles: the check is done
    press(ImportDialog::backKey);
    auto *check = find<VexoButton>(ImportDialog::checkKey);
    check->props().onPressed();  // the worker answers at the next flush
    EXPECT_TRUE(dialog()->state().checking);
    EXPECT_FALSE(enabled(ImportDialog::checkKey));
    QTest::keyClick(dialog(), Qt::Key_Escape);
    EXPECT_NE(dialog(), nullptr);
    dialog()->dismiss();
    EXPECT_TRUE(dialog()->isVisible());
    settle();
    EXPECT_FALSE(dialog()->state().checking);
    EXPECT_TRUE(dialog()->state().preview.has_value());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), std::nullopt);

    // Bytes that are no workbook: the mapping stays and the check can be repeated.
    ImportDialog *broken = new ImportDialog({.parent = page,
                                             .file = VexoLocalFile(u"x.xlsx"_s, QByteArray("not a zip")),
                                             .inspection = {{u"ID"_s, u"Телефон"_s}, 1}});
    settle();
    press(ImportDialog::checkKey);
    EXPECT_TRUE(shown(ImportDialog::checkFailedKey));
    EXPECT_FALSE(find<VexoInfoBar>(ImportDialog::checkFailedKey)->props().content.isEmpty());
    EXPECT_FALSE(broken->state().preview.has_value());
    EXPECT_TRUE(enabled(ImportDialog::checkKey));
}

TEST_F(ImportDialogTest, CancellingTheClearConfirmationLeavesThePreviewAsItWas) {
    open(valid);
    press(ImportDialog::checkKey);
    find<VexoComboBox>(ImportDialog::policyKey)->choose(u"clear"_s);
    EXPECT_EQ(dialog()->state().policy, Policy::clear);
    press(ImportDialog::submitKey);
    auto *confirm = scope.window()->findChild<VexoContentDialog *>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->props().title, u"Очистить текущий список?"_s);
    EXPECT_EQ(confirm->props().confirmText, u"Очистить и импортировать"_s);
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_FALSE(dialog()->state().importing);
    EXPECT_FALSE(shown(ImportDialog::submitFailedKey));
    EXPECT_TRUE(enabled(ImportDialog::submitKey));
    EXPECT_TRUE(enabled(ImportDialog::backKey));
}

TEST_F(ImportDialogTest, ARefusedSubmissionShowsItsBarUntilTheNextCheckThenSuccessCloses) {
    open(valid);
    press(ImportDialog::checkKey);
    press(ImportDialog::submitKey);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(dialog()->state().importing);
    EXPECT_FALSE(enabled(ImportDialog::backKey));
    answers.back().complete(false);
    settle();
    EXPECT_TRUE(shown(ImportDialog::submitFailedKey));
    press(ImportDialog::backKey);
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Сопоставление колонок"_s);
    EXPECT_EQ(dialog()->state().columns[2], 2);  // the mapping stays
    press(ImportDialog::checkKey);
    EXPECT_FALSE(shown(ImportDialog::submitFailedKey));
    EXPECT_EQ(dialog()->state().policy, Policy::replace);
    press(ImportDialog::submitKey);
    ASSERT_EQ(answers.size(), 2u);
    answers.back().complete(true);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(answer.isCompleted());
    ASSERT_TRUE(answer.value().has_value());
    EXPECT_EQ(answer.value()->preview.rows.size(), 2);
    EXPECT_EQ(submitted, (QList<Policy>{Policy::replace, Policy::replace}));
}

QList<ClientSupervisorOutboundCustomerRow> customers(int count) {
    QList<ClientSupervisorOutboundCustomerRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append(ClientSupervisorOutboundCustomerRow(
            SupervisorOutboundCustomer({.customerId = u"id-"_s + QString::number(i),
                                        .phone = u"+7900"_s + QString::number(1000000 + i),
                                        .name = i % 3 == 0 ? QString() : u"Клиент "_s + QString::number(i),
                                        .status = SupervisorOutboundCustomerStatus(i % 5)})));
    }
    return rows;
}

class SelectionDialogTest : public DialogTest {
protected:
    SelectionDialog *open(int count) {
        auto *dialog = new SelectionDialog(page, customers(count));
        answer = dialog->answer();
        settle();
        return dialog;
    }
    void type(SelectionDialog *dialog, const QString &text) {
        auto *edit = find<VexoTextInput>(SelectionDialog::searchKey)->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            scheduler.advance(50ms);
        }
        Q_UNUSED(dialog);
    }
    async::Future<std::optional<QStringList>> answer;
};

TEST_F(SelectionDialogTest, SelectionsHiddenBySearchAreStillRemoved) {
    SelectionDialog *dialog = open(30);
    EXPECT_EQ(dialog->titleLabel()->text(), u"Выбор абонентов"_s);
    EXPECT_FALSE(enabled(SelectionDialog::removeKey));
    QTest::mouseClick(dialog->list()->lineAt(2), Qt::LeftButton, {}, QPoint(200, 18));
    QTest::mouseClick(dialog->list()->lineAt(1), Qt::LeftButton, {}, QPoint(200, 18));
    settle();
    EXPECT_EQ(dialog->selected(), (QStringList{u"id-2"_s, u"id-1"_s}));
    EXPECT_EQ(find<QLabel>(SelectionDialog::countKey)->text(), u"Выбрано 2 из 30"_s);

    type(dialog, u" ID-2"_s);  // id-2, id-20 .. id-29
    scheduler.advance(120ms);
    EXPECT_EQ(dialog->filteredCount(), 11);
    EXPECT_EQ(dialog->selectedFilteredCount(), 1);
    auto *all = find<VexoCheckBox>(SelectionDialog::selectAllKey);
    EXPECT_EQ(all->state(), Qt::PartiallyChecked);
    EXPECT_EQ(all->props().text, u"Выбрать все найденные (11)"_s);
    dialog->toggleAllFound();
    EXPECT_EQ(all->state(), Qt::Checked);
    dialog->toggleAllFound();
    EXPECT_EQ(all->state(), Qt::Unchecked);
    dialog->toggle(u"id-25"_s);
    EXPECT_EQ(find<VexoButton>(SelectionDialog::removeKey)->props().text, u"Удалить (2)"_s);

    type(dialog, u"zzz"_s);
    scheduler.advance(120ms);
    EXPECT_EQ(dialog->filteredCount(), 0);
    EXPECT_FALSE(all->isEnabled());
    press(SelectionDialog::removeKey);
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), (QStringList{u"id-1"_s, u"id-25"_s}));
}

TEST_F(SelectionDialogTest, FastTypingFiltersOnce120MsAfterTheLastKeyAndEscapeAnswersNone) {
    SelectionDialog *dialog = open(50);
    type(dialog, u"клиент 4"_s);  // 50 ms apart
    EXPECT_EQ(dialog->filterPasses(), 0);
    scheduler.advance(69ms);
    EXPECT_EQ(dialog->filterPasses(), 0);
    scheduler.advance(1ms);
    EXPECT_EQ(dialog->filterPasses(), 1);
    EXPECT_EQ(dialog->filteredCount(), 8);  // 4, 40..49 without the nameless 42, 45, 48
    scheduler.advance(1s);
    EXPECT_EQ(dialog->filterPasses(), 1);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), std::nullopt);
}

// The search over every field of each customer: a query found anywhere in one customer's fields
// keeps that customer once, and text running from one customer into the next matches nothing.
TEST_F(SelectionDialogTest, TheSearchMatchesWithinOneCustomerOnly) {
    const QList<ClientSupervisorOutboundCustomerRow> rows{
        ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer(
            {.customerId = u"c1"_s, .phone = u"+7900"_s, .name = u"Аабаб"_s, .comment = u"xy"_s})),
        ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer(
            {.customerId = u"zq"_s, .phone = u"+7911"_s, .name = u"Борис"_s, .comment = u"tail"_s})),
        ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer(
            {.customerId = u"c3"_s, .phone = u"+7922"_s, .name = u"Ааа"_s, .phones = {u"+7933"_s}}))};
    const struct {
        QString query;
        QStringList found;
    } cases[] = {
        {u"аб"_s, {u"c1"_s}},                     // after a false start on "аа", twice in the name
        {u"  АБАБ "_s, {u"c1"_s}},                // trimmed and lower-cased
        {u"yzq"_s, {}},                           // the end of one customer and the start of the next
        {u"tail"_s, {u"zq"_s}},                   // at the very end of the last but one
        {u"+79"_s, {u"c1"_s, u"zq"_s, u"c3"_s}},  // every customer
        {u"7933"_s, {u"c3"_s}},                   // a phone of the list
        {u"аааа"_s, {}},                          // longer than any run
        {u"c3"_s, {u"c3"_s}},                     // the id
    };
    for (const auto &c : cases) {
        auto *dialog = new SelectionDialog(page, rows);
        settle();
        find<VexoTextInput>(SelectionDialog::searchKey)->findChild<QLineEdit *>()->setText(c.query);
        scheduler.advance(120ms);
        dialog->toggleAllFound();
        EXPECT_EQ(dialog->selected(), c.found) << c.query.toStdString();
        EXPECT_EQ(dialog->filteredCount(), c.found.size()) << c.query.toStdString();
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
    }
}

TEST_F(SelectionDialogTest, ManyRowsBuildOnlyTheVisibleLinesAndTheSpares) {
    SelectionDialog *dialog = open(20000);
    ClientSupervisorLazyList *list = dialog->list();
    const int visible = (list->viewport()->height() + 35) / 36 + 1;
    EXPECT_LE(list->pooledRowCount(), visible + 2);
    EXPECT_GT(list->pooledRowCount(), 5);
    list->verticalScrollBar()->setValue(36 * 15000);
    EXPECT_LE(list->pooledRowCount(), visible + 2);
    ASSERT_NE(list->lineAt(15000), nullptr);
    EXPECT_EQ(list->lineAt(15000)->objectName(), u"client-supervisor-outbound-customer-remove-id-15000"_s);
}

// Figures for 100,000 customers: the filter pass with the next frame, and one scroll frame.
TEST_F(SelectionDialogTest, FiguresOfAHundredThousandCustomers) {
    SelectionDialog *dialog = open(100000);
    ClientSupervisorLazyList *list = dialog->list();
    type(dialog, u"9"_s);
    QElapsedTimer timer;
    timer.start();
    scheduler.advance(120ms);
    const qint64 pass = timer.nsecsElapsed();
    dialog->grab();
    const qint64 filter = timer.nsecsElapsed();
    timer.restart();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 36 * 40);
    dialog->grab();
    const qint64 scroll = timer.nsecsElapsed();
    std::printf("filter pass: %.2f ms, with the frame: %.2f ms, scroll frame: %.2f ms\n", pass / 1e6,
                filter / 1e6, scroll / 1e6);
    EXPECT_GT(dialog->filteredCount(), 0);
}

}  // namespace
}  // namespace vexo
