#include "client_operator/status/ui/client_operator_post_processing_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using View = ClientOperatorPostProcessingView;

ClientOperatorCallSessionReport report(const DateTime &at) {
    return ClientOperatorCallSessionReport(at.add(-90s), at, {});
}

class ClientOperatorPostProcessingViewTest : public ::testing::Test {
protected:
    ~ClientOperatorPostProcessingViewTest() override {
        scope.reset();
        scheduler.flushMicrotasks();
    }
    void show(ClientOperatorCallAreaState state) {
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight());
        view = new View(
            std::move(state), [this] { ++finished; }, scope.get());
        scope->resize(420, 480);
        scope->show();
        view->setGeometry(scope->rect());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scheduler.flushMicrotasks();
    }
    QString timer() const { return view->findChild<QLabel *>(ProcessingButton::timerKey)->text(); }
    VexoIconButton *copy() const { return view->findChild<VexoIconButton *>(View::copyKey); }
    QPlainTextEdit *reportText() const { return view->findChild<QPlainTextEdit *>(View::reportKey); }

    async::FakeScheduler scheduler;
    std::unique_ptr<VexoThemeScope> scope;
    View *view = nullptr;
    int finished = 0;
};

TEST_F(ClientOperatorPostProcessingViewTest, RemainingTimeReadsAsWholeMinutesAndSeconds) {
    struct Case {
        Duration remaining;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{{75s, "01:15"},
                                                     {3600s, "60:00"},
                                                     {0s, "00:00"},
                                                     {-3s, "00:00"},
                                                     {359999s, "5999:59"},
                                                     {400000s, "5999:59"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatPostProcessingRemaining(c.remaining), QString::fromUtf8(c.text));
    }
}

TEST_F(ClientOperatorPostProcessingViewTest, TheButtonFollowsTheRemainingTimeAndFinishes) {
    show({.mode = ClientOperatorCallAreaMode::postProcessing, .postProcessingRemaining = 75s});
    EXPECT_EQ(timer(), QStringLiteral("Обработка  01:15"));
    auto *finish = view->findChild<VexoButton *>(ProcessingButton::finishKey);
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->height(), 40);
    EXPECT_EQ(finish->props().variant, VexoButtonVariant::secondary);
    EXPECT_EQ(finish->props().color, VexoTheme::of(view).colorScheme().statusPostProcessing);

    view->setState({.mode = ClientOperatorCallAreaMode::postProcessing, .postProcessingRemaining = 74s});
    EXPECT_EQ(timer(), QStringLiteral("Обработка  01:14"));
    QTest::mouseClick(finish, Qt::LeftButton);
    scheduler.flushMicrotasks();
    EXPECT_EQ(finished, 1);
}

TEST_F(ClientOperatorPostProcessingViewTest, WithoutAReportTheTextIsEmptyAndNothingCanBeCopied) {
    show({.mode = ClientOperatorCallAreaMode::postProcessing, .postProcessingRemaining = 10s});
    ASSERT_NE(copy(), nullptr);
    EXPECT_FALSE(copy()->isEnabled());
    EXPECT_EQ(copy()->props().tooltip, QStringLiteral("Копировать данные вызовов"));
    EXPECT_TRUE(reportText()->toPlainText().isEmpty());
}

TEST_F(ClientOperatorPostProcessingViewTest, CopyPutsTheReportOnTheClipboard) {
    const ClientOperatorCallSessionReport session = report(scheduler.now());
    ASSERT_FALSE(session.plainText().isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    show({.mode = ClientOperatorCallAreaMode::postProcessing,
          .postProcessingRemaining = 10s,
          .report = session});
    EXPECT_EQ(reportText()->toPlainText(), session.plainText());
    EXPECT_TRUE(reportText()->isReadOnly());
    ASSERT_TRUE(copy()->isEnabled());
    QTest::mouseClick(copy(), Qt::LeftButton);
    scheduler.flushMicrotasks();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), session.plainText());
}

}  // namespace
}  // namespace vexo
