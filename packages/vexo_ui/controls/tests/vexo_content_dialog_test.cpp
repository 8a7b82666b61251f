#include "vexo_ui/controls/vexo_content_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <optional>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

struct Stage {
    Stage() {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        window.resize(640, 480);
        window.show();
        answer = VexoContentDialog::ask(scope, {.title = "Обновить",
                                                .content = new QLabel(QStringLiteral("2.4.0 → 2.5.0")),
                                                .cancelText = "Отмена",
                                                .confirmText = "Обновить",
                                                .key = "update-confirmation"});
        dialog = window.findChild<VexoContentDialog *>("update-confirmation");
        answer.then([this](bool value) { received = value; }).ignore();
    }
    std::optional<bool> settle() {
        scheduler.runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return received;
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    async::Future<bool> answer;
    QPointer<VexoContentDialog> dialog;
    std::optional<bool> received;
};

TEST(VexoContentDialogTest, OpensWindowModalWithoutBlockingAndShowsItsParts) {
    Stage stage;
    ASSERT_NE(stage.dialog, nullptr);
    // Reaching this line at all means no nested loop ran.
    EXPECT_TRUE(stage.dialog->isVisible());
    EXPECT_EQ(stage.dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(stage.dialog->titleLabel()->text(), QStringLiteral("Обновить"));
    EXPECT_EQ(stage.dialog->cancelButton()->props().text, QStringLiteral("Отмена"));
    EXPECT_EQ(stage.dialog->confirmButton()->props().variant, VexoButtonVariant::primary);
    EXPECT_EQ(stage.settle(), std::nullopt);
}

TEST(VexoContentDialogTest, DimsTheWindowBelowWhileItIsShown) {
    Stage stage;
    ASSERT_NE(stage.dialog, nullptr);
    QPointer<QWidget> backdrop = stage.window.findChild<QWidget *>(VexoContentDialog::backdropKey);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop, stage.dialog->backdrop());
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_EQ(backdrop->mapTo(&stage.window, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(backdrop->size(), stage.window.size());
    stage.window.resize(800, 600);
    EXPECT_EQ(backdrop->size(), QSize(800, 600)) << "it follows the window";
    QImage shot = stage.window.grab().toImage();
    EXPECT_NE(shot.pixelColor(5, 5), stage.window.palette().color(QPalette::Window))
        << "the page below is dimmed";

    QTest::mouseClick(stage.dialog->cancelButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(backdrop, nullptr) << "the backdrop goes with the dialog";
}

enum class Answer { confirm, cancel, escape, close };

struct AnswerCase {
    const char *name;
    Answer answer;
    bool expected;
};

class VexoContentDialogAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VexoContentDialogAnswerTest, CompletesTheFutureOnceAndGoesAway) {
    Stage stage;
    ASSERT_NE(stage.dialog, nullptr);
    switch (GetParam().answer) {
        case Answer::confirm:
            QTest::mouseClick(stage.dialog->confirmButton(), Qt::LeftButton);
            break;
        case Answer::cancel:
            QTest::mouseClick(stage.dialog->cancelButton(), Qt::LeftButton);
            break;
        case Answer::escape:
            QTest::keyClick(stage.dialog, Qt::Key_Escape);
            break;
        case Answer::close:
            stage.dialog->close();
            break;
    }
    EXPECT_EQ(stage.settle(), GetParam().expected);
    EXPECT_EQ(stage.dialog, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, VexoContentDialogAnswerTest,
                         ::testing::Values(AnswerCase{"confirm", Answer::confirm, true},
                                           AnswerCase{"cancel", Answer::cancel, false},
                                           AnswerCase{"escape", Answer::escape, false},
                                           AnswerCase{"close", Answer::close, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VexoContentDialogTest, AWindowGoneBeforeAnyAnswerCountsAsNo) {
    std::optional<bool> received;
    async::FakeScheduler scheduler;
    {
        auto window = std::make_unique<QWidget>();
        auto *scope = new VexoThemeScope(VexoThemeData::defaultDark(), nullptr, window.get());
        VexoContentDialog::ask(scope,
                               {.title = "Откатить", .cancelText = "Отмена", .confirmText = "Откатить"})
            .then([&](bool value) { received = value; })
            .ignore();
    }
    scheduler.runUntilIdle();
    EXPECT_EQ(received, false);
}

}  // namespace
}  // namespace vexo
