#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_log_list.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

CallingDiagnostic record(int n) {
    return CallingDiagnostic{.occurredAt = DateTime::local(2026, 3, 4, 5, 6, n % 60, n),
                             .message = QStringLiteral("Record %1").arg(n)};
}

std::vector<CallingDiagnostic> records(int first, int last) {
    std::vector<CallingDiagnostic> list;
    for (int n = first; n <= last; ++n) list.push_back(record(n));
    return list;
}

class LogListTest : public ::testing::Test {
protected:
    LogListTest() {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(list);
        window.resize(480, 300);
    }
    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QAbstractButton *row(int index) const {
        return list->findChild<QAbstractButton *>(QStringLiteral("diagnostics-log-row-%1").arg(index));
    }
    QFrame *details() const { return list->findChild<QFrame *>(QStringLiteral("diagnostics-log-details")); }
    QString detailsText() const {
        auto *text = list->findChild<QLabel *>(QStringLiteral("diagnostics-log-details-text"));
        return text ? text->text() : QString();
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoCallingDiagnosticsLogList *list = new VexoCallingDiagnosticsLogList;
};

TEST_F(LogListTest, AnOpenedRowGrowsOverItsTimeAndAClosedOneShrinksAway) {
    list->setRecords(records(1, 3));
    show();
    QTest::mouseClick(row(1), Qt::LeftButton);
    ASSERT_NE(details(), nullptr);
    EXPECT_EQ(details()->maximumHeight(), 0);
    scheduler.advance(80ms);
    const int halfway = details()->maximumHeight();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, details()->heightForWidth(details()->width()));
    scheduler.advance(80ms);
    EXPECT_EQ(details()->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(detailsText(), QStringLiteral("Record 2"));

    QTest::mouseClick(row(1), Qt::LeftButton);
    scheduler.advance(80ms);
    ASSERT_NE(details(), nullptr);
    EXPECT_GT(details()->maximumHeight(), 0);
    EXPECT_LT(details()->maximumHeight(), halfway);  // ease-out: most of the way gone at half time
    scheduler.advance(80ms);
    EXPECT_EQ(details(), nullptr);
    EXPECT_EQ(list->expandedIndex(), std::nullopt);
}

TEST_F(LogListTest, APublicationKeepsTheOpenRowWithItsRecordAndItsGrowthUnderWay) {
    list->setRecords(records(1, 5));
    show();
    QAbstractButton *opened = row(3);
    QTest::mouseClick(opened, Qt::LeftButton);
    scheduler.advance(48ms);
    const int growing = details()->maximumHeight();
    ASSERT_GT(growing, 0);

    // The two oldest records give way to three new ones: the open row is now the second.
    list->setRecords(records(3, 8));
    EXPECT_EQ(details()->maximumHeight(), growing);
    EXPECT_EQ(list->expandedIndex(), 1);
    EXPECT_EQ(row(1), opened);
    EXPECT_TRUE(row(1)->isChecked());
    EXPECT_EQ(detailsText(), QStringLiteral("Record 4"));
    EXPECT_EQ(row(5)->text(), QStringLiteral("Record 8"));
    EXPECT_EQ(row(6), nullptr);
    scheduler.advance(160ms);
    EXPECT_EQ(details()->maximumHeight(), QWIDGETSIZE_MAX);

    // Once its record is gone, no row is open.
    list->setRecords(records(6, 9));
    EXPECT_EQ(list->expandedIndex(), std::nullopt);
    EXPECT_EQ(details(), nullptr);
}

TEST_F(LogListTest, OpeningAnotherRowClosesTheFirstAndOffScreenBothHappenAtOnce) {
    list->setRecords(records(1, 3));
    row(0)->click();
    EXPECT_EQ(details()->maximumHeight(), QWIDGETSIZE_MAX);
    row(2)->click();
    EXPECT_EQ(list->findChildren<QFrame *>(QStringLiteral("diagnostics-log-details")).size(), 1);
    EXPECT_EQ(detailsText(), QStringLiteral("Record 3"));
    EXPECT_FALSE(row(0)->isChecked());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row(2));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_TRUE(accessible->state().expandable);
    EXPECT_TRUE(accessible->state().expanded);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(row(0))->state().expanded);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Record 3"));
}

TEST_F(LogListTest, TheListStartsAtTheBottomAndKeepsItsDistanceFromItAsRecordsArrive) {
    list->setRecords(records(1, 40));
    show();
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    list->setRecords(records(1, 45));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(bar->maximum() - 100);
    list->setRecords(records(1, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum() - bar->value(), 100);
}

}  // namespace
}  // namespace vexo
