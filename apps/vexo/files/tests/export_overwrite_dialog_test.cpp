#include "apps/vexo/files/export_overwrite_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::CompletesWith;
using async::testing::IsPending;

async::FakeScheduler &scheduler() {
    return static_cast<async::FakeScheduler &>(async::Scheduler::current());
}

struct Stage {
    Stage() {
        host = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        window.resize(800, 600);
        window.show();
    }
    VexoContentDialog *dialog() const {
        return window.findChild<VexoContentDialog *>(ExportOverwriteDialog::key);
    }
    void settle() {
        scheduler().runUntilIdle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler().runUntilIdle();
    }

    QWidget window;
    QWidget *host;
};

TEST(ExportOverwriteDialog, AsksWithThePathAndAnswersYesOnlyForReplace) {
    for (const bool replace : {true, false}) {
        Stage stage;
        auto answer = exportOverwriteConfirmation(stage.host)(u"/home/anna/agents.csv"_s);
        stage.settle();
        auto *dialog = stage.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), u"Заменить файл?"_s);
        EXPECT_EQ(dialog->cancelButton()->props().text, u"Отмена"_s);
        EXPECT_EQ(dialog->confirmButton()->props().text, u"Заменить"_s);
        EXPECT_EQ(dialog->confirmButton()->props().variant, VexoButtonVariant::primary);
        QStringList texts;
        for (auto *label : dialog->props().content->findChildren<QLabel *>()) texts.append(label->text());
        EXPECT_EQ(texts, (QStringList{u"Файл уже существует:"_s, u"/home/anna/agents.csv"_s,
                                      u"При замене его содержимое будет перезаписано."_s}));
        auto *path = dialog->findChild<QLabel *>(ExportOverwriteDialog::pathKey);
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(path->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_THAT(answer, IsPending());
        if (replace) {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        stage.settle();
        EXPECT_THAT(answer, CompletesWith(replace));
    }
}

TEST(ExportOverwriteDialog, AHostAlreadyGoneAnswersNoWithoutADialog) {
    Stage stage;
    auto confirm = exportOverwriteConfirmation(stage.host);
    delete stage.host;
    auto answer = confirm(u"/tmp/a.csv"_s);
    stage.settle();
    EXPECT_EQ(stage.dialog(), nullptr);
    EXPECT_THAT(answer, CompletesWith(false));
}

TEST(ExportOverwriteDialog, AHostThatGoesAwayWhileAskingAnswersNo) {
    auto window = std::make_unique<QWidget>();
    auto *host = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, window.get());
    window->show();
    auto answer = exportOverwriteConfirmation(host)(u"/tmp/a.csv"_s);
    scheduler().runUntilIdle();
    ASSERT_NE(window->findChild<VexoContentDialog *>(ExportOverwriteDialog::key), nullptr);
    window.reset();
    scheduler().runUntilIdle();
    EXPECT_THAT(answer, CompletesWith(false));
}

}  // namespace
}  // namespace vexo
