#include "apps/vexo/files/qt_application_file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::CompletesWith;
using async::testing::IsPending;

struct Stage {
    Stage() : previous(QDir::currentPath()) {
        // Qt's dialog starts in the working folder.
        QDir::setCurrent(folder.path());
        window.resize(800, 600);
        window.show();
    }
    ~Stage() { QDir::setCurrent(previous); }

    QFileDialog *dialog() const {
        return window.findChild<QFileDialog *>(QtApplicationFileDialogs::dialogKey);
    }

    void waitForTheFolder() {
        // The dialog's file model reads the folder on a thread of its own.
        auto *model = dialog()->findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        bool loaded = false;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, model, [&] { loaded = true; });
        vexo::testing::runUntil([&] { return loaded; }, std::chrono::seconds(5));
    }

    void type(const QString &name) {
        auto *edit = dialog()->findChild<QLineEdit *>(u"fileNameEdit"_s);
        ASSERT_NE(edit, nullptr);
        waitForTheFolder();
        edit->clear();
        QTest::keyClicks(edit, name);
        // What the accept button does; whether the button is enabled yet depends on the model's thread.
        QMetaObject::invokeMethod(dialog(), "accept");
        QApplication::processEvents();
        scheduler().runUntilIdle();
    }

    static async::FakeScheduler &scheduler() {
        return static_cast<async::FakeScheduler &>(async::Scheduler::current());
    }

    QString previous;
    QTemporaryDir folder;
    QWidget window;
    QtApplicationFileDialogs dialogs{&window};
};

TEST(QtApplicationFileDialogs, TheSaveDialogIsQtsOwnWindowModalAndGivesTheTypedPath) {
    Stage stage;
    auto chosen = stage.dialogs.saveFile(u"Сохранить запись разговора"_s, u"call-42.mp3"_s,
                                         {u"mp3"_s, u"ogg"_s, u"wav"_s});
    // Reaching this line means the dialog did not run a loop of its own.
    ASSERT_NE(stage.dialog(), nullptr);
    EXPECT_EQ(stage.dialog()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(stage.dialog()->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(stage.dialog()->windowTitle(), u"Сохранить запись разговора"_s);
    EXPECT_EQ(stage.dialog()->nameFilters(), QStringList{u"Аудиозаписи (*.mp3 *.ogg *.wav)"_s});
    EXPECT_EQ(stage.dialog()->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), u"call-42.mp3"_s);
    EXPECT_THAT(chosen, IsPending());
    stage.type(u"mine"_s);
    EXPECT_THAT(chosen, CompletesWith(std::optional(QDir(stage.folder.path()).filePath(u"mine"_s))));
}

TEST(QtApplicationFileDialogs, TheOpenDialogTakesOneExistingFileOfTheExtensionsAndGivesNoneWhenRejected) {
    Stage stage;
    auto rejected = stage.dialogs.openFile(u"Импорт агентов из Excel"_s, {u"xlsx"_s});
    ASSERT_NE(stage.dialog(), nullptr);
    EXPECT_EQ(stage.dialog()->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(stage.dialog()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(stage.dialog()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(stage.dialog()->nameFilters(), QStringList{u"Таблицы (*.xlsx)"_s});
    stage.dialog()->reject();
    Stage::scheduler().runUntilIdle();
    EXPECT_THAT(rejected, CompletesWith(std::nullopt));
}

TEST(QtApplicationFileDialogs, ADialogClosedWithItsWindowAnswersNone) {
    async::Future<std::optional<QString>> chosen;
    {
        QWidget window;
        window.show();
        QtApplicationFileDialogs dialogs(&window);
        chosen = dialogs.saveFile(u"Экспорт"_s, u"a.csv"_s, {u"csv"_s});
    }
    Stage::scheduler().runUntilIdle();
    EXPECT_THAT(chosen, CompletesWith(std::nullopt));
}

}  // namespace
}  // namespace vexo
