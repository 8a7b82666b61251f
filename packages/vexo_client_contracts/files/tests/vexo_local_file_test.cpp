// The local file requests, the picked file and the gateway's failure, checked at construction and
// in their text forms, and the fake gateway the pages' tests stand on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"

namespace vexo {
namespace {

using async::testing::outcomeText;

QString refusalOf(const std::function<void()> &make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

VexoLocalFileSaveRequest saveRequest(const QStringList &extensions) {
    return VexoLocalFileSaveRequest("Экспорт агентов задачи", "agents", "text/csv;charset=utf-8", extensions,
                                    "a;b");
}

TEST(VexoLocalFileSaveRequest, NormalisesTheExtensions) {
    struct Case {
        const char *name;
        QStringList given;
        QStringList kept;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"a dotted capital with blanks", {".XLSX "}, {"xlsx"}},
             {"a duplicate in another form keeps the first place",
              {"csv", " .XLSX", ".Csv", "xlsx"},
              {"csv", "xlsx"}},
             {"only one dot goes", {"..tar"}, {".tar"}},
             {"a dot inside stays", {"tar.gz"}, {"tar.gz"}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saveRequest(c.given).allowedExtensions(), c.kept);
        EXPECT_EQ(normalizeLocalFileExtensions(c.given), c.kept);
    }
}

TEST(VexoLocalFileRequests, RefuseWhatCannotReachADialog) {
    struct Case {
        const char *name;
        std::function<void()> make;
        QString refusal;
    };
    const QString csv = QStringLiteral("text/csv");
    for (const Case &c : std::initializer_list<Case>{
             {"an extension of a dot",
              [] {
                  saveRequest({"xlsx", "."});
              },
              R"(Invalid argument (allowedExtensions): ".")"},
             {"an extension with a slash", [] { saveRequest({"a/b"}); },
              R"(Invalid argument (allowedExtensions): "a/b")"},
             {"an extension with a backslash", [] { saveRequest({" c\\d"}); },
              R"(Invalid argument (allowedExtensions): " c\\d")"},
             {"a blank extension", [] { saveRequest({"  "}); },
              R"(Invalid argument (allowedExtensions): "  ")"},
             {"no extension", [] { saveRequest({}); },
              "Invalid argument (allowedExtensions): Must not be empty.: []"},
             {"a blank save title", [&] { VexoLocalFileSaveRequest(" ", "a", csv, {"csv"}, {}); },
              "Invalid argument(s) (dialogTitle): Must not be empty."},
             {"a blank file name", [&] { VexoLocalFileSaveRequest("Экспорт", "\t", csv, {"csv"}, {}); },
              "Invalid argument(s) (fileName): Must not be empty."},
             {"a blank MIME type, although it is not kept",
              [] { VexoLocalFileSaveRequest("Экспорт", "a", " ", {"csv"}, {}); },
              "Invalid argument(s) (mimeType): Must not be empty."},
             {"the file name before the MIME type",
              [] { VexoLocalFileSaveRequest("Экспорт", "", "", {}, {}); },
              "Invalid argument(s) (fileName): Must not be empty."},
             {"the MIME type before the extensions",
              [] { VexoLocalFileSaveRequest("Экспорт", "a", "", {"."}, {}); },
              "Invalid argument(s) (mimeType): Must not be empty."},
             {"a pick limit of 0", [] { VexoLocalFilePickRequest("Импорт", 0); },
              "Invalid argument(s) (maxBytes): Must be positive."},
             {"a negative pick limit", [] { VexoLocalFilePickRequest("Импорт", -1); },
              "Invalid argument(s) (maxBytes): Must be positive."},
             {"the pick title before the limit", [] { VexoLocalFilePickRequest("", 0); },
              "Invalid argument(s) (dialogTitle): Must not be empty."},
             {"a picked file without a name", [] { VexoLocalFile(" ", "x"); },
              "Invalid argument(s) (name): Must not be empty."},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.make), c.refusal);
    }
}

TEST(VexoLocalFilePickRequest, AsksForOneSpreadsheetWithATrimmedTitle) {
    const VexoLocalFilePickRequest request(" Импорт абонентов кампании ", 10'485'760);
    EXPECT_EQ(request.dialogTitle(), "Импорт абонентов кампании");
    EXPECT_EQ(request.allowedExtensions(), QStringList{"xlsx"});
    EXPECT_EQ(request.maxBytes(), 10'485'760);
}

TEST(VexoLocalFileSaveRequest, KeepsItsOwnCopyOfTheBytes) {
    std::array<char, 3> buffer{'a', 'b', 'c'};
    QByteArray shared = QByteArray::fromRawData(buffer.data(), buffer.size());
    const VexoLocalFileSaveRequest request(" Экспорт ", " agents.csv ", "text/csv", {"csv"}, shared);
    const VexoLocalFile file("agents.xlsx", shared);
    buffer[0] = 'x';
    shared[1] = 'y';
    EXPECT_EQ(request.bytes(), "abc");
    EXPECT_EQ(file.bytes(), "abc");
    EXPECT_EQ(request.dialogTitle(), "Экспорт");
    EXPECT_EQ(request.fileName(), "agents.csv");
}

TEST(VexoLocalFileException, ShowsItsMessageAndKind) {
    struct Case {
        VexoLocalFileException failure;
        VexoLocalFileFailureKind kind;
        const char *kindText;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {VexoLocalFileException::fileTooLarge(10'485'761, 10'485'760),
              VexoLocalFileFailureKind::fileTooLarge, "VexoLocalFileFailureKind.fileTooLarge",
              "VexoLocalFileException: Размер файла 10485761 байт превышает максимум 10485760."},
             {VexoLocalFileException::unreadable(), VexoLocalFileFailureKind::unreadable,
              "VexoLocalFileFailureKind.unreadable",
              "VexoLocalFileException: Не удалось прочитать выбранный файл."},
             {VexoLocalFileException::saveFailed(), VexoLocalFileFailureKind::saveFailed,
              "VexoLocalFileFailureKind.saveFailed",
              "VexoLocalFileException: Не удалось сохранить выбранный файл."},
         }) {
        SCOPED_TRACE(c.kindText);
        EXPECT_EQ(c.failure.kind(), c.kind);
        EXPECT_EQ(clientEnumText(c.kind), c.kindText);
        EXPECT_EQ(c.failure.toString(), c.text);
    }
}

QString kindOf(const async::AsyncError &error) {
    try {
        std::rethrow_exception(error.exception);
    } catch (const VexoLocalFileException &failure) {
        return clientEnumText(failure.kind());
    } catch (...) {
        return QStringLiteral("<another error>");
    }
}

TEST(FakeLocalFileGateway, AnswersTheGivenFileWithinTheLimitAndFailsOnRequest) {
    async::FakeScheduler scheduler;
    FakeLocalFileGateway files;
    VexoLocalFileGateway &gateway = files;
    const VexoLocalFilePickRequest request("Импорт агентов из Excel", 4);

    EXPECT_EQ(gateway.pickFile(request).value(), std::nullopt);  // cancelled until told otherwise
    files.answerPick(VexoLocalFile("agents.xlsx", "1234"));
    EXPECT_EQ(gateway.pickFile(request).value(), VexoLocalFile("agents.xlsx", "1234"));  // exactly the limit
    files.answerPick(VexoLocalFile("agents.xlsx", "12345"));
    const auto tooLarge = gateway.pickFile(request);
    EXPECT_EQ(outcomeText(tooLarge), "VexoLocalFileException: Размер файла 5 байт превышает максимум 4.");
    files.failPickWith(VexoLocalFileFailureKind::unreadable);
    EXPECT_EQ(kindOf(gateway.pickFile(request).error()), "VexoLocalFileFailureKind.unreadable");
    EXPECT_EQ(files.pickRequests().size(), 4);
}

TEST(FakeLocalFileGateway, RecordsSavesAndFailsOnRequest) {
    async::FakeScheduler scheduler;
    FakeLocalFileGateway files;
    VexoLocalFileSaver &saver = files;
    EXPECT_TRUE(saver.saveFile(saveRequest({"csv"})).value());
    files.answerSave(false);
    EXPECT_FALSE(saver.saveFile(saveRequest({"xlsx"})).value());
    files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
    EXPECT_EQ(kindOf(saver.saveFile(saveRequest({"csv"})).error()), "VexoLocalFileFailureKind.saveFailed");
    ASSERT_EQ(files.saveRequests().size(), 3);
    EXPECT_EQ(files.saveRequests()[1].allowedExtensions(), QStringList{"xlsx"});
    ASSERT_EQ(files.savedFiles().size(), 1);
    EXPECT_EQ(files.savedFiles()[0].bytes(), "a;b");
}

}  // namespace
}  // namespace vexo
