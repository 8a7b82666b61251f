#include "vexo_ui/history/vexo_call_details_window.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/history/presentation/vexo_call_details_lines.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/vexo_call_recording_player.h"
#include "vexo_ui/testing/pointer.h"

namespace vexo {
namespace {

void settle(async::FakeScheduler &scheduler) {
    scheduler.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scheduler.runUntilIdle();
}

class WindowHostFixture : public ::testing::Test {
protected:
    void make(QSize size) {
        probe = new QWidget;
        host = std::make_unique<VexoCallDetailsWindowHost>(VexoCallDetailsWindowHost::Props{
            .child = probe, .controller = &details, .recordingController = &recordings});
        host->resize(size);
        host->show();
        settle(scheduler);
    }
    void drag(QPointF delta) {
        testing::dragFromCentre(host->window()->strip(), delta);
        settle(scheduler);
    }

    async::FakeScheduler scheduler;
    VexoCallDetailsWindowController details;
    FakeRecordingController recordings;
    QWidget *probe = nullptr;
    std::unique_ptr<VexoCallDetailsWindowHost> host;
};

TEST_F(WindowHostFixture, OpensAtTheBottomLeftAndStaysInsideWhenDragged) {
    make({1000, 600});
    details.show(vexoSampleCallDetailsData());
    settle(scheduler);
    ASSERT_NE(host->window(), nullptr);
    EXPECT_EQ(host->window()->geometry(), QRect(12, 258, 500, 330));
    EXPECT_EQ(details.snapshot().offset, QPointF(12, 258));
    drag({3000, 3000});
    EXPECT_EQ(host->window()->pos(), QPoint(488, 258));
    EXPECT_EQ(details.snapshot().offset, QPointF(488, 258));
}

TEST_F(WindowHostFixture, SmallHostShrinksTheWindowAndShrinkingPushesItBack) {
    make({400, 300});
    details.show(vexoSampleCallDetailsData());
    settle(scheduler);
    EXPECT_EQ(host->window()->geometry(), QRect(12, 12, 376, 276));

    host->resize(1000, 600);
    details.moveBy({476, 246});
    settle(scheduler);
    EXPECT_EQ(host->window()->geometry(), QRect(488, 258, 500, 330));
    host->resize(700, 500);
    settle(scheduler);
    EXPECT_EQ(host->window()->geometry(), QRect(188, 158, 500, 330));
    EXPECT_EQ(details.snapshot().offset, QPointF(188, 158));
}

TEST_F(WindowHostFixture, SelectionScopeCarriesTheShownCallWhileOpen) {
    make({1000, 600});
    QList<std::optional<VexoCallHistorySelectionKey>> seen;
    async::Lifetime lifetime;
    auto *scope = VexoCallDetailsSelectionScope::of(probe);
    ASSERT_NE(scope, nullptr);
    scope->changes().listen(lifetime, [&](const auto &selection) { seen.append(selection); });
    details.show(vexoSampleCallDetailsData());
    settle(scheduler);
    EXPECT_EQ(scope->selection(), (VexoCallHistorySelectionKey{1042, "u1"}));
    QTest::mouseClick(host->window()->closeButton(), Qt::LeftButton);
    settle(scheduler);
    EXPECT_FALSE(details.snapshot().visible);
    EXPECT_EQ(host->window(), nullptr);
    EXPECT_FALSE(scope->selection());
    EXPECT_EQ(seen, (QList<std::optional<VexoCallHistorySelectionKey>>{
                        std::nullopt, VexoCallHistorySelectionKey{1042, "u1"}, std::nullopt}));
}

TEST_F(WindowHostFixture, EachCallOpensItsRecordingAndClosingTheWindowClosesIt) {
    make({1000, 600});
    details.show(vexoSampleCallDetailsData());
    settle(scheduler);
    ASSERT_EQ(recordings.opened.size(), 1);
    EXPECT_EQ(recordings.opened.front().callId, 1042);

    auto other = vexoSampleCallDetailsData();
    other.recordId = 7;
    other.recording.reset();
    details.moveBy({100, -100});
    details.show(other);
    settle(scheduler);
    EXPECT_EQ(host->window()->pos(), QPoint(112, 158));
    auto *view = host->window()->findChild<VexoCallDetailsView *>();
    ASSERT_NE(view, nullptr);
    // No recording: the player is unbound and the controller was told to close.
    EXPECT_EQ(view->player()->props().controller, nullptr);
    EXPECT_GE(recordings.closeCount, 1);
    const int closes = recordings.closeCount;
    details.close();
    settle(scheduler);
    EXPECT_EQ(recordings.closeCount, closes + 1);
}

TEST_F(WindowHostFixture, CopyButtonAndSelectAllGiveEveryLine) {
    make({1000, 600});
    details.show(vexoSampleCallDetailsData());
    settle(scheduler);
    auto *copy = host->window()->findChild<QWidget *>("vexo-call-details-copy");
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), vexoCallDetailsCopyText(vexoSampleCallDetailsData()));

    auto *lines = host->window()->findChild<QTextEdit *>("vexo-call-details-lines");
    ASSERT_NE(lines, nullptr);
    lines->selectAll();
    const QString selected = lines->textCursor().selection().toPlainText();
    for (const auto &line : vexoCallDetailsLines(vexoSampleCallDetailsData())) {
        EXPECT_TRUE(selected.contains(line.label)) << line.label.toStdString();
        EXPECT_TRUE(selected.contains(line.value)) << line.value.toStdString();
    }
}

TEST_F(WindowHostFixture, LongValuesStopAfterTwoLinesWithAnEllipsis) {
    make({1000, 600});
    VexoCallDetailsData data = vexoSampleCallDetailsData();
    data.start.reset();  // party A comes first, under the copy button's corner
    const QString longName = QStringLiteral("Очень длинное имя абонента ").repeated(12).trimmed();
    data.partyA = {.name = longName};
    data.campaign = QStringLiteral("Кампания-без-пробелов-").repeated(10);
    details.show(data);
    settle(scheduler);
    auto *view = host->window()->findChild<VexoCallDetailsView *>();
    ASSERT_NE(view, nullptr);
    QTextDocument *document = view->lines()->document();
    const QFontMetrics metrics(view->lines()->font());
    for (const QString &value : {longName, *data.campaign}) {
        SCOPED_TRACE(value.left(20).toStdString());
        const QTextCursor found = document->find(value.left(12));
        ASSERT_FALSE(found.isNull());
        const QTextBlock block = found.block();
        QStringList lines;
        QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.append(block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()));
        ASSERT_EQ(lines.size(), 2) << block.text().toStdString();
        EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
        // Every line fits the value column, the first beside the copy button too.
        for (const QTextLine line : {block.layout()->lineAt(0), block.layout()->lineAt(1)})
            EXPECT_LE(line.naturalTextWidth(), view->lines()->viewport()->width() - 112);
    }
    const QRect copy = host->window()->findChild<QWidget *>("vexo-call-details-copy")->geometry();
    const QTextBlock first = document->find(longName.left(12)).block();
    const QRectF firstLine = first.layout()->lineAt(0).naturalTextRect().translated(
        document->documentLayout()->blockBoundingRect(first).topLeft());
    const QPoint lineEnd = view->lines()->viewport()->mapTo(view, firstLine.topRight().toPoint());
    EXPECT_LT(lineEnd.x(), copy.left());
}

TEST_F(WindowHostFixture, EveryLabelStopsShortOfItsValue) {
    make({1000, 600});
    VexoCallDetailsData data = vexoSampleCallDetailsData();
    data.groupNumber = QStringLiteral("Поддержка 500");
    data.campaign = QStringLiteral("Весна");
    details.show(data);
    settle(scheduler);
    auto *view = host->window()->findChild<VexoCallDetailsView *>();
    ASSERT_NE(view, nullptr);
    QTextDocument *document = view->lines()->document();
    const auto lines = vexoCallDetailsLines(data);
    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const VexoCallDetailsLine &line) { return line.label == "групповой номер"; }));
    const auto rectOf = [document](const QTextBlock &block) {
        QRectF box;
        QTextLayout *layout = block.layout();
        const QPointF at = document->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < layout->lineCount(); ++i)
            box |= layout->lineAt(i).naturalTextRect().translated(at);
        return box;
    };
    // Line by line, each label after the value before it and its value after it.
    QTextCursor after(document);
    for (const VexoCallDetailsLine &line : lines) {
        SCOPED_TRACE(line.label.toStdString());
        const QTextCursor label = document->find(line.label.section(u' ', 0, 0), after);
        const QTextCursor value = document->find(line.value.left(6), label);
        after = value;
        ASSERT_FALSE(label.isNull());
        ASSERT_FALSE(value.isNull());
        const QRectF labelBox = rectOf(label.block());
        const QRectF valueBox = rectOf(value.block());
        EXPECT_GE(valueBox.left() - labelBox.right(), 8) << "a clear gap before the value";
        EXPECT_LE(labelBox.right(), 112);
    }
}

TEST_F(WindowHostFixture, CopyButtonLeavesTheScrollBarClear) {
    make({400, 300});  // too low for every line: the lines scroll
    details.show(vexoSampleCallDetailsData());
    settle(scheduler);
    auto *copy = host->window()->findChild<QWidget *>("vexo-call-details-copy");
    ASSERT_NE(copy, nullptr);
    QScrollBar *shown = nullptr;
    for (QScrollBar *bar : host->window()->findChildren<QScrollBar *>())
        if (bar->isVisible() && bar->orientation() == Qt::Vertical) shown = bar;
    ASSERT_NE(shown, nullptr);
    const QRect copyBox(copy->mapTo(host.get(), QPoint()), copy->size());
    const QRect barBox(shown->mapTo(host.get(), QPoint()), shown->size());
    EXPECT_FALSE(copyBox.intersects(barBox));
    // The bar moves the lines.
    auto *lines = host->window()->findChild<QTextEdit *>("vexo-call-details-lines");
    shown->setValue(shown->maximum());
    EXPECT_EQ(lines->verticalScrollBar()->value(), lines->verticalScrollBar()->maximum());
    EXPECT_GT(lines->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace vexo
