#include "apps/vexo/files/io_application_local_file_gateway.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <thread>

#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;

QByteArray contentOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

VexoLocalFileFailureKind kindOf(const async::Future<bool> &result) {
    try {
        std::rethrow_exception(result.error().exception);
    } catch (const VexoLocalFileException &failure) {
        return failure.kind();
    }
}

struct Stage {
    Stage()
        : gateway(dialogs, [this](QString path) {
              asked.append(path);
              return async::Future<bool>::completed(confirmAnswer);
          }) {}

    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    async::Future<bool> save(const QString &chosen, const QStringList &extensions,
                             const QByteArray &bytes = "new") {
        dialogs.saveAnswers.push_back(chosen);
        auto result = gateway.saveFile(
            VexoLocalFileSaveRequest(u"Экспорт"_s, u"agents"_s, u"text/csv"_s, extensions, bytes));
        scheduler.runUntilIdle();
        return result;
    }

    async::FakeScheduler scheduler;
    QTemporaryDir folder;
    FakeApplicationFileDialogs dialogs;
    QStringList asked;
    bool confirmAnswer = true;
    IoApplicationLocalFileGateway gateway;
};

TEST(IoApplicationLocalFileGateway,
     CompletesAMissingExtensionAndAsksOnlyBeforeReplacingWhatTheDialogDidNotWarnAbout) {
    struct Case {
        const char *chosen;
        QStringList extensions;
        const char *existing;  // a file there before, or none
        bool confirm;
        const char *target;
        bool saved;
        bool asked;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"report.XLSX", {u"xlsx"_s}, "report.XLSX", false, "report.XLSX", true, false},
             {"report", {u"csv"_s, u"xlsx"_s}, nullptr, false, "report.csv", true, false},
             {"report", {u"csv"_s, u"xlsx"_s}, "report.csv", true, "report.csv", true, true},
             {"report", {u"csv"_s, u"xlsx"_s}, "report.csv", false, "report.csv", false, true},
             {"report.xlsx", {u"csv"_s, u"xlsx"_s}, nullptr, false, "report.xlsx", true, false},
             {"report.txt", {u"csv"_s}, nullptr, false, "report.txt.csv", true, false},
         }) {
        SCOPED_TRACE(c.chosen);
        Stage stage;
        if (c.existing) write(stage.path(QString::fromUtf8(c.existing)), "old");
        stage.confirmAnswer = c.confirm;
        auto result = stage.save(stage.path(QString::fromUtf8(c.chosen)), c.extensions);
        EXPECT_THAT(result, CompletesWith(c.saved));
        EXPECT_EQ(contentOf(stage.path(QString::fromUtf8(c.target))), c.saved ? "new" : "old");
        EXPECT_EQ(stage.asked,
                  c.asked ? QStringList{stage.path(QString::fromUtf8(c.target))} : QStringList{});
        EXPECT_EQ(QDir(stage.folder.path()).entryList(QDir::Files).size(), 1);
    }
}

TEST(IoApplicationLocalFileGateway, ShowsTheRequestInTheSaveDialogAndWritesNothingWhenCancelled) {
    Stage stage;
    stage.dialogs.saveAnswers = {std::nullopt, u"  "_s};
    const VexoLocalFileSaveRequest request(u"Экспорт агентов"_s, u"agents.csv"_s, u"text/csv"_s, {u".CSV"_s},
                                           "x");
    auto cancelled = stage.gateway.saveFile(request);
    auto blank = stage.gateway.saveFile(request);
    stage.scheduler.runUntilIdle();
    EXPECT_THAT(cancelled, CompletesWith(false));
    EXPECT_THAT(blank, CompletesWith(false));
    ASSERT_EQ(stage.dialogs.saves.size(), 2u);
    EXPECT_EQ(stage.dialogs.saves[0].title, u"Экспорт агентов"_s);
    EXPECT_EQ(stage.dialogs.saves[0].proposedName, u"agents.csv"_s);
    EXPECT_EQ(stage.dialogs.saves[0].extensions, QStringList{u"csv"_s});
    EXPECT_TRUE(QDir(stage.folder.path()).isEmpty());
}

TEST(IoApplicationLocalFileGateway, WithoutAConfirmationAnExistingFileIsNotReplaced) {
    async::FakeScheduler scheduler;
    QTemporaryDir folder;
    FakeApplicationFileDialogs dialogs;
    IoApplicationLocalFileGateway gateway(dialogs);
    const QString target = QDir(folder.path()).filePath(u"report.csv"_s);
    write(target, "old");
    dialogs.saveAnswers.push_back(QDir(folder.path()).filePath(u"report"_s));
    auto result =
        gateway.saveFile(VexoLocalFileSaveRequest(u"Экспорт"_s, u"r"_s, u"text/csv"_s, {u"csv"_s}, "new"));
    scheduler.runUntilIdle();
    EXPECT_THAT(result, CompletesWith(false));
    EXPECT_EQ(contentOf(target), "old");
}

// A name that comes into being between the dialog and the write (here a link that points nowhere,
// which no existence check sees) is not written through.
TEST(IoApplicationLocalFileGateway, ANewTargetIsClaimedExclusively) {
    Stage stage;
    const QString elsewhere = stage.path(u"elsewhere.csv"_s);
    ASSERT_TRUE(QFile::link(elsewhere, stage.path(u"report.csv"_s)));
    auto result = stage.save(stage.path(u"report"_s), {u"csv"_s});
    EXPECT_THAT(result, FailsWith<VexoLocalFileException>("Не удалось сохранить выбранный файл."));
    EXPECT_EQ(kindOf(result), VexoLocalFileFailureKind::saveFailed);
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(stage.asked.isEmpty());
}

TEST(IoApplicationLocalFileGateway, AFolderThatCannotBeWrittenFailsTheSave) {
    Stage stage;
    auto result = stage.save(stage.path(u"missing/report.csv"_s), {u"csv"_s});
    EXPECT_THAT(result, FailsWith<VexoLocalFileException>("Не удалось сохранить выбранный файл."));
}

// In a child process whose files may not grow past 4 KiB: what happens to a 100-byte file that a
// 64 KiB export replaces. Returns the exit code the child reports: 0 when it saw what `expect` says.
enum class Writer { gateway, plainOverwrite };

[[noreturn]] void replaceUnderASizeLimit(const QString &folder, Writer writer) {
    const QByteArray old(100, 'o');
    const QByteArray replacement(64 * 1024, 'n');
    const QString target = QDir(folder).filePath(u"agents.csv"_s);
    write(target, old);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(10);
    if (writer == Writer::plainOverwrite) {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::_Exit(11);
        file.write(replacement);
        file.close();
        std::_Exit(contentOf(target) == old ? 0 : 1);
    }
    async::FakeScheduler scheduler;
    FakeApplicationFileDialogs dialogs;
    IoApplicationLocalFileGateway gateway(dialogs);
    dialogs.saveAnswers.push_back(target);
    auto result = gateway.saveFile(
        VexoLocalFileSaveRequest(u"Экспорт"_s, u"agents"_s, u"text/csv"_s, {u"csv"_s}, replacement));
    scheduler.runUntilIdle();
    if (!result.hasError() || kindOf(result) != VexoLocalFileFailureKind::saveFailed) std::_Exit(2);
    if (contentOf(target) != old) std::_Exit(1);
    if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != 1) std::_Exit(3);
    std::_Exit(0);
}

TEST(IoApplicationLocalFileGatewayDeathTest, AWriteThatFailsHalfwayLeavesTheEarlierFileWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    EXPECT_EXIT(replaceUnderASizeLimit(folder.path(), Writer::gateway), ::testing::ExitedWithCode(0), "");
}

// What the gateway is kept from: the same limit truncates a file written in place.
TEST(IoApplicationLocalFileGatewayDeathTest, AnOverwriteInPlaceUnderTheSameLimitLosesTheEarlierFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    EXPECT_EXIT(replaceUnderASizeLimit(folder.path(), Writer::plainOverwrite), ::testing::ExitedWithCode(1),
                "");
}

TEST(IoApplicationLocalFileGateway, APickIsHeldToItsLimitByTheDialogsSizeTheFilesLengthAndTheBytesRead) {
    struct Case {
        const char *name;
        qint64 onDisk;                   // bytes of the file; -1: no file
        std::optional<qint64> reported;  // what the dialog said
        const char *outcome;             // "" for a file read whole
    };
    for (const Case &c : std::initializer_list<Case>{
             {"at the limit", 10, 10, ""},
             {"size unknown to the dialog", 10, std::nullopt, ""},
             {"one byte over", 11, 11, "Размер файла 11 байт превышает максимум 10."},
             {"reported over", 3, 12, "Размер файла 12 байт превышает максимум 10."},
             {"grew after the dialog", 11, 5, "Размер файла 11 байт превышает максимум 10."},
             {"gone after the dialog", -1, 5, "Не удалось прочитать выбранный файл."},
         }) {
        SCOPED_TRACE(c.name);
        Stage stage;
        const QString path = stage.path(u"agents.xlsx"_s);
        if (c.onDisk >= 0) write(path, QByteArray(c.onDisk, 'x'));
        stage.dialogs.openAnswers.push_back(
            ApplicationOpenedFile{.path = path, .name = u" agents.xlsx "_s, .size = c.reported});
        auto result = stage.gateway.pickFile(VexoLocalFilePickRequest(u"Импорт"_s, 10));
        stage.scheduler.runUntilIdle();
        if (*c.outcome == 0) {
            EXPECT_THAT(result,
                        CompletesWith(VexoLocalFile(u"agents.xlsx"_s, QByteArray(c.onDisk, 'x'), path)));
        } else {
            EXPECT_THAT(result, FailsWith<VexoLocalFileException>(c.outcome));
        }
    }
}

TEST(IoApplicationLocalFileGateway, APickShowsTheRequestAndACancelledOrPathlessChoiceGivesNoneOrUnreadable) {
    Stage stage;
    stage.dialogs.openAnswers = {std::nullopt,
                                 ApplicationOpenedFile{.path = u" "_s, .name = u"a.xlsx"_s, .size = 1}};
    auto cancelled = stage.gateway.pickFile(VexoLocalFilePickRequest(u"Импорт агентов"_s, 10));
    auto pathless = stage.gateway.pickFile(VexoLocalFilePickRequest(u"Импорт агентов"_s, 10));
    auto pending = stage.gateway.pickFile(VexoLocalFilePickRequest(u"Импорт агентов"_s, 10));
    stage.scheduler.runUntilIdle();
    EXPECT_THAT(cancelled, CompletesWith(std::nullopt));
    EXPECT_THAT(pathless, FailsWith<VexoLocalFileException>("Не удалось прочитать выбранный файл."));
    EXPECT_THAT(pending, IsPending());
    EXPECT_EQ(stage.dialogs.opens.front().title, u"Импорт агентов"_s);
    EXPECT_EQ(stage.dialogs.opens.front().extensions, QStringList{u"xlsx"_s});
    stage.dialogs.answerOpen(std::nullopt);
    stage.scheduler.runUntilIdle();
    EXPECT_THAT(pending, CompletesWith(std::nullopt));
}

// The file system behind a slow share: every read and write takes two seconds.
class SlowFileWork : public ApplicationLocalFileWork {
public:
    QByteArray read(const QString &path, qint64 maxBytes) override {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return ApplicationLocalFileWork::read(path, maxBytes);
    }
    bool replace(const QString &path, const QByteArray &bytes) override {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return ApplicationLocalFileWork::replace(path, bytes);
    }
};

TEST(IoApplicationLocalFileGatewayOnARealLoop, TheUiThreadRunsOnWhileAFileIsReadOrWritten) {
    using namespace std::chrono_literals;
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "pick");
        async::QtScheduler scheduler;
        QTemporaryDir folder;
        FakeApplicationFileDialogs dialogs;
        SlowFileWork work;
        IoApplicationLocalFileGateway gateway(dialogs, {}, work);
        const QString path = QDir(folder.path()).filePath(u"agents.csv"_s);
        async::Future<void> done;
        if (saving) {
            dialogs.saveAnswers.push_back(path);
            done = gateway
                       .saveFile(VexoLocalFileSaveRequest(u"Экспорт"_s, u"agents"_s, u"text/csv"_s,
                                                          {u"csv"_s}, "new"))
                       .then([](bool) {});
        } else {
            write(path, "rows");
            dialogs.openAnswers.push_back(
                ApplicationOpenedFile{.path = path, .name = u"agents.csv"_s, .size = 4});
            done = gateway.pickFile(VexoLocalFilePickRequest(u"Импорт"_s, 10))
                       .then([](const std::optional<VexoLocalFile> &) {});
        }
        std::optional<bool> pendingAtTick;
        auto tick = scheduler.schedule(10ms, [&] { pendingAtTick = !done.isCompleted(); });
        vexo::testing::runUntil([&] { return done.isCompleted(); }, std::chrono::seconds(10));
        EXPECT_THAT(done, async::testing::Completes());
        EXPECT_EQ(pendingAtTick, std::optional<bool>(true));
        if (saving) {
            EXPECT_EQ(contentOf(path), "new");
        }
    }
}

TEST(ApplicationFileDialogFilter, NamesTheKindAndListsThePatterns) {
    EXPECT_EQ(applicationFileDialogFilter({u"mp3"_s, u"ogg"_s, u"wav"_s}),
              u"Аудиозаписи (*.mp3 *.ogg *.wav)"_s);
    EXPECT_EQ(applicationFileDialogFilter({u"xlsx"_s}), u"Таблицы (*.xlsx)"_s);
    EXPECT_EQ(applicationFileDialogFilter({u"json"_s, u"csv"_s}), u"Файлы (*.json *.csv)"_s);
}

}  // namespace
}  // namespace vexo
