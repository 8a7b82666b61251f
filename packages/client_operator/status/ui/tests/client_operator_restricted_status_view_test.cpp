#include "client_operator/status/ui/client_operator_restricted_status_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using View = ClientOperatorRestrictedStatusView;

class ClientOperatorRestrictedStatusViewTest : public ::testing::Test {
protected:
    ~ClientOperatorRestrictedStatusViewTest() override {
        scope.reset();
        settle();
    }

    View *make(View::Props props) {
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight());
        view = new View(std::move(props), scope.get());
        scope->resize(900, 560);
        return view;
    }
    void show() {
        scope->show();
        view->setGeometry(scope->rect());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString elapsed() const { return view->findChild<QLabel *>(View::elapsedKey)->text(); }
    VexoButton *button(const QString &key) const { return view->findChild<VexoButton *>(key); }
    VexoProgressRing *ring() const { return view->findChild<VexoProgressRing *>(View::pendingRingKey); }

    async::FakeScheduler scheduler;
    std::unique_ptr<VexoThemeScope> scope;
    View *view = nullptr;
};

TEST_F(ClientOperatorRestrictedStatusViewTest, ElapsedTimeReadsWholeHoursMinutesAndSeconds) {
    struct Case {
        Duration elapsed;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{{0s, "00:00:00"},
                                                     {59s + 999ms, "00:00:59"},
                                                     {3599s, "00:59:59"},
                                                     {25h, "25:00:00"},
                                                     {100h + 1s, "100:00:01"},
                                                     {-5s, "00:00:00"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatRestrictedElapsed(c.elapsed), QString::fromUtf8(c.text));
    }
}

TEST_F(ClientOperatorRestrictedStatusViewTest,
       ABreakWithoutAStartCountsFromWhenItAppearedAndANewModeRestarts) {
    make({.mode = ClientOperatorCallAreaMode::onBreak});
    scheduler.advance(40s);
    show();
    EXPECT_EQ(elapsed(), QStringLiteral("00:00:00"));
    scheduler.advance(65s);
    EXPECT_EQ(elapsed(), QStringLiteral("00:01:05"));

    // Neither the comment nor the pending flag is a new status.
    view->setProps(
        {.mode = ClientOperatorCallAreaMode::onBreak, .comment = QStringLiteral("обед"), .pending = true});
    EXPECT_EQ(elapsed(), QStringLiteral("00:01:05"));

    view->setProps({.mode = ClientOperatorCallAreaMode::blocked});
    EXPECT_EQ(elapsed(), QStringLiteral("00:00:00"));
    EXPECT_EQ(view->objectName(), View::blockedKey);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Блокировка"));
    EXPECT_EQ(view->statusColor(), QColor(0xE8, 0x11, 0x23));
    EXPECT_EQ(view->findChild<QLabel *>(View::elapsedKey)->palette().color(QPalette::WindowText),
              view->statusColor());
    scheduler.advance(3s);
    EXPECT_EQ(elapsed(), QStringLiteral("00:00:03"));
}

TEST_F(ClientOperatorRestrictedStatusViewTest, AGivenStartCountsFromThereAndTicksOnlyWhileShown) {
    make({.mode = ClientOperatorCallAreaMode::onBreak, .startedAt = scheduler.now().add(-25h)});
    show();
    EXPECT_EQ(elapsed(), QStringLiteral("25:00:00"));
    EXPECT_EQ(view->objectName(), View::breakKey);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Перерыв"));
    EXPECT_EQ(view->statusColor(), QColor(0xFB, 0xC0, 0x2D));
    scheduler.advance(1s);
    EXPECT_EQ(elapsed(), QStringLiteral("25:00:01"));

    scope->hide();
    EXPECT_FALSE(view->isTicking());
    EXPECT_EQ(scheduler.pendingTimers(), 0U);
    scheduler.advance(10s);
    EXPECT_EQ(elapsed(), QStringLiteral("25:00:01"));
}

TEST_F(ClientOperatorRestrictedStatusViewTest, WhilePendingBothButtonsAreDisabledAndTheRingRuns) {
    int resumed = 0;
    int busy = 0;
    make({.mode = ClientOperatorCallAreaMode::onBreak,
          .comment = QStringLiteral("  у врача  "),
          .pending = true,
          .pendingColor = QColor(Qt::green),
          .onResume = [&] { ++resumed; },
          .onBusy = [&] { ++busy; }});
    show();
    EXPECT_FALSE(button(View::resumeKey)->isEnabled());
    EXPECT_FALSE(button(View::busyKey)->isEnabled());
    ASSERT_NE(ring(), nullptr);
    EXPECT_TRUE(ring()->isVisible());
    EXPECT_TRUE(ring()->isAnimating());
    EXPECT_EQ(ring()->props().color, QColor(Qt::green));

    View::Props settled = view->props();
    settled.pending = false;
    view->setProps(settled);
    EXPECT_FALSE(ring()->isVisible());
    QTest::mouseClick(button(View::resumeKey), Qt::LeftButton);
    QTest::mouseClick(button(View::busyKey), Qt::LeftButton);
    settle();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(busy, 1);

    QStringList texts;
    for (const QLabel *label : view->findChildren<QLabel *>())
        if (label->isVisible()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("у врача"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Перерыв")));

    view->setProps({.mode = ClientOperatorCallAreaMode::onBreak, .onBusy = [&] { ++busy; }});
    EXPECT_FALSE(button(View::resumeKey)->isEnabled());
    EXPECT_TRUE(button(View::busyKey)->isEnabled());
}

TEST_F(ClientOperatorRestrictedStatusViewTest, ThePartsCarryTheirKeys) {
    make({.mode = ClientOperatorCallAreaMode::onBreak, .pending = true});
    show();
    for (const QString &key : {View::frameKey, View::iconKey, View::pendingRingKey, View::elapsedKey,
                               View::actionsKey, View::resumeKey, View::busyKey}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_NE(view->findChild<QWidget *>(key), nullptr);
    }
    EXPECT_EQ(button(View::resumeKey)->props().text, QStringLiteral("Вернуться к работе"));
    EXPECT_EQ(button(View::resumeKey)->props().variant, VexoButtonVariant::success);
    EXPECT_EQ(button(View::busyKey)->props().text, QStringLiteral("Занят"));
    EXPECT_EQ(button(View::busyKey)->props().color, QColor(0xF7, 0x63, 0x0C));
    const QWidget *frame = view->findChild<QWidget *>(View::frameKey);
    EXPECT_GT(frame->width(), 0);
    EXPECT_LE(frame->width(), 520);
}

// ----- the break comment dialog

class OperatorBreakCommentDialogTest : public ClientOperatorRestrictedStatusViewTest {
protected:
    OperatorBreakCommentDialogTest() {
        window = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight());
        window->resize(640, 480);
        window->show();
        answer = showOperatorBreakCommentDialog(window.get());
        settle();
        dialog =
            window->findChild<VexoContentDialog *>(QStringLiteral("client-operator-break-comment-dialog"));
    }
    ~OperatorBreakCommentDialogTest() override {
        window.reset();
        settle();
    }

    VexoTextInput *input() const {
        return dialog->findChild<VexoTextInput *>(QStringLiteral("client-operator-break-comment-input"));
    }
    VexoButton *dialogButton(const char *key) const {
        return dialog->findChild<VexoButton *>(QString::fromUtf8(key));
    }
    // QTest types Latin keys only.
    void type(const QString &text) {
        QTest::keyClicks(input()->editor(), text);
        settle();
    }

    std::unique_ptr<VexoThemeScope> window;
    async::Future<std::optional<QString>> answer;
    VexoContentDialog *dialog = nullptr;
};

TEST_F(OperatorBreakCommentDialogTest, TheTitleCountsWhatIsLeftAndTheHundredAndFiftyFirstCharacterIsRefused) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->maximumWidth(), 368);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Комментарий к перерыву (150/150)"));
    ASSERT_NE(input(), nullptr);
    EXPECT_EQ(input()->props().placeholder, QStringLiteral("Оставьте комментарий"));
    EXPECT_EQ(input()->props().minLines, 2);
    EXPECT_EQ(input()->props().maxLines, 4);

    type(QStringLiteral("Obed"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Комментарий к перерыву (146/150)"));
    type(QString(146, u'z'));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Комментарий к перерыву (0/150)"));
    type(QStringLiteral("x"));
    EXPECT_EQ(input()->controller().text().size(), 150);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Комментарий к перерыву (0/150)"));
}

TEST_F(OperatorBreakCommentDialogTest, TheBoxShowsFourLinesBeforeItScrolls) {
    ASSERT_NE(dialog, nullptr);
    auto *editor = qobject_cast<QPlainTextEdit *>(input()->editor());
    ASSERT_NE(editor, nullptr);
    const int lineSpacing = QFontMetrics(editor->font()).lineSpacing();
    EXPECT_GE(editor->viewport()->height(), 4 * lineSpacing);
    // Words of ordinary length, as a comment is written, over three lines.
    type(QString(QStringLiteral("obed. ")).repeated(16).trimmed());
    EXPECT_GE(editor->document()->lineCount(), 3);
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0)
        << "height " << input()->height() << ", lines " << editor->document()->lineCount();
}

TEST_F(OperatorBreakCommentDialogTest, SubmittingAnswersTheTrimmedTextAndBlanksAnswerEmpty) {
    ASSERT_NE(dialog, nullptr);
    type(QStringLiteral("   "));
    QTest::mouseClick(dialogButton("client-operator-break-comment-submit"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(answer.hasValue());
    EXPECT_EQ(answer.value(), std::optional<QString>(QString()));
    EXPECT_EQ(window->findChild<VexoContentDialog *>(), nullptr);
}

TEST_F(OperatorBreakCommentDialogTest, SubmittingGivesTheCommentWithoutSurroundingBlanks) {
    type(QStringLiteral("  k vrachu "));
    QTest::mouseClick(dialogButton("client-operator-break-comment-submit"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(answer.hasValue());
    EXPECT_EQ(answer.value(), std::optional<QString>(QStringLiteral("k vrachu")));
}

TEST_F(OperatorBreakCommentDialogTest, CancelAndEscapeAnswerNothing) {
    type(QStringLiteral("obed"));
    QTest::mouseClick(dialogButton("client-operator-break-comment-cancel"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(answer.hasValue());
    EXPECT_EQ(answer.value(), std::nullopt);

    auto escaped = showOperatorBreakCommentDialog(window.get());
    settle();
    auto *second =
        window->findChild<VexoContentDialog *>(QStringLiteral("client-operator-break-comment-dialog"));
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second, Qt::Key_Escape);
    settle();
    ASSERT_TRUE(escaped.hasValue());
    EXPECT_EQ(escaped.value(), std::nullopt);
}

}  // namespace
}  // namespace vexo
