// Renders the customers table with its copy menu and the import dialog's steps, light and dark, into
// the folder named by VEXO_SCREENSHOT_DIR (skipped without it), for a look by eye.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_customers_table.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/fake_clipboard.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray workbook(const QList<QStringList> &table) {
    QByteArray rows;
    for (qsizetype r = 0; r < table.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < table[r].size(); ++c) {
            rows += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) +
                    "\" t=\"inlineStr\"><is><t>" + table[r][c].toHtmlEscaped().toUtf8() + "</t></is></c>";
        }
        rows += "</row>";
    }
    return testing::makeTestZip(
        {{"xl/workbook.xml",
          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
          "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
              rows + "</sheetData></worksheet>"}});
}

class Screenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void save(QWidget *window, const QString &name) {
        settle();
        scheduler.advance(std::chrono::milliseconds(400));  // fades and rings
        settle();
        window->grab().save(dir + u'/' + name + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
    }
    const VexoThemeData &theme() const {
        return GetParam() ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight();
    }

    QString dir;
    async::FakeScheduler scheduler;
};

TEST_P(Screenshots, TheTableWithItsCopyMenu) {
    VexoThemeScope scope(theme());
    auto *page = new QWidget;
    scope.setChild(page);
    scope.resize(820, 360);
    scope.show();
    QList<SupervisorOutboundCustomer> list;
    const QList<SupervisorOutboundCustomerFields> fields = {
        {.customerId = u"a-1"_s,
         .phone = u"+79001110001"_s,
         .name = u"Анна Петрова"_s,
         .status = SupervisorOutboundCustomerStatus::waiting,
         .changedAt = DateTime::local(2025, 3, 5, 9, 7),
         .phones = {u"+79001110001"_s, u"+79001110002"_s}},
        {.customerId = u"a-2"_s,
         .phone = u"+79001110003"_s,
         .name = u"Борис Сидоров"_s,
         .status = SupervisorOutboundCustomerStatus::failed,
         .createdAt = DateTime::local(2025, 3, 4, 18, 30)},
        {.customerId = u"a-3"_s,
         .name = u"Вера"_s,
         .status = SupervisorOutboundCustomerStatus::canceled,
         .phones = {u"+79001110004"_s, u"+79001110005"_s, u"+79001110006"_s}},
        {.customerId = u"a-4"_s,
         .phone = u"+79001110007"_s,
         .status = SupervisorOutboundCustomerStatus::completed,
         .changedAt = DateTime::local(2025, 3, 6, 12, 0)},
        {.customerId = u"a-5"_s}};
    for (const auto &f : fields) list.append(SupervisorOutboundCustomer(f));
    auto snapshot = std::make_shared<const SupervisorOutboundCustomersSnapshot>(u"c-1"_s, list,
                                                                                DateTime::utc(2025, 3, 6));
    VexoFlyoutController flyout;
    testing::FakeClipboard clipboard;
    VexoScrollController vertical, horizontal;
    auto *table = new ClientSupervisorOutboundCustomersTable(
        {.rows = prepareCustomerProjection({.customers = snapshot})->rows,
         .page = page,
         .flyout = &flyout,
         .clipboard = &clipboard,
         .verticalController = &vertical,
         .horizontalController = &horizontal},
        page);
    table->setGeometry(page->rect().adjusted(12, 12, -12, -12));
    table->show();
    settle();
    auto *cell = scope.findChild<QWidget *>(
        QString::fromLatin1(ClientSupervisorOutboundCustomersTable::phoneCopyKeyPrefix) + u"a-3"_s);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    save(scope.window(), u"customers-table-menu"_s);
    flyout.dismiss();
    scope.setChild(nullptr);
    settle();
}

TEST_P(Screenshots, TheImportDialogsSteps) {
    VexoThemeScope scope(theme());
    auto *page = new QWidget;
    scope.setChild(page);
    scope.resize(900, 680);
    scope.show();
    QList<QStringList> table = {{u"ID"_s, u"Телефон"_s, u"Имя"_s, u"Комментарий"_s}};
    for (int i = 0; i < 1100; ++i)
        table.append({u"id-"_s + QString::number(i),
                      i % 2 ? u"+7900123"_s + QString::number(1000 + i) : u"нет"_s,
                      u"Клиент "_s + QString::number(i), QString()});
    auto *dialog =
        new OutboundCustomerImportDialog({.parent = page,
                                          .file = VexoLocalFile(u"customers.xlsx"_s, workbook(table)),
                                          .inspection = {table.front(), table.size() - 1},
                                          .onSubmit = [](const OutboundCustomerImportDialogResult &) {
                                              return async::Future<bool>::completed(false);
                                          }});
    settle();
    scope
        .findChild<VexoComboBox *>(QString::fromLatin1(OutboundCustomerImportDialog::fieldKeyPrefix) + u"3"_s)
        ->choose(u"2"_s);
    save(scope.window(), u"import-mapping-duplicate"_s);
    scope
        .findChild<VexoComboBox *>(QString::fromLatin1(OutboundCustomerImportDialog::fieldKeyPrefix) + u"3"_s)
        ->choose(u"3"_s);
    dialog->checkFile().ignore();
    settle();
    save(scope.window(), u"import-preview-errors"_s);
    scope.setChild(nullptr);
    settle();
}

TEST_P(Screenshots, TheSelectionDialog) {
    VexoThemeScope scope(theme());
    auto *page = new QWidget;
    scope.setChild(page);
    scope.resize(900, 680);
    scope.show();
    QList<ClientSupervisorOutboundCustomerRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.append(ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer(
            {.customerId = u"id-"_s + QString::number(i),
             .phone = i % 7 == 3 ? QString() : u"+7900"_s + QString::number(1000000 + i),
             .name = i % 3 == 0 ? QString() : u"Клиент "_s + QString::number(i),
             .status = SupervisorOutboundCustomerStatus(i % 5)})));
    auto *dialog = new OutboundCustomerSelectionDialog(page, rows);
    dialog->toggle(u"id-1"_s);
    dialog->toggle(u"id-3"_s);
    save(scope.window(), u"selection-dialog"_s);
    scope.setChild(nullptr);
    settle();
}

INSTANTIATE_TEST_SUITE_P(Themes, Screenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace vexo
