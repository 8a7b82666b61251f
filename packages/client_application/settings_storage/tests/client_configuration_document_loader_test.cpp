#include "client_application/settings_storage/client_configuration_document_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/os/guarded_file.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::CompletesWith;
using async::testing::FailsWith;

TEST(PlatformClientConfigurationDocumentLoader, ReadsALocalFileWholeUpToFourMebibytes) {
    async::FakeScheduler scheduler;
    QTemporaryDir folder;
    PlatformClientConfigurationDocumentLoader loader;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray padded =
        "{\"name\":\"Офис\"}" + QByteArray(maxClientConfigurationDocumentBytes - 20, ' ');
    auto atTheBound = loader.loadLocal(write(u"bound.json"_s, padded));
    auto over =
        loader.loadLocal(write(u"over.json"_s, QByteArray(maxClientConfigurationDocumentBytes + 1, ' ')));
    auto missing = loader.loadLocal(QDir(folder.path()).filePath(u"missing.json"_s));
    scheduler.runUntilIdle();
    EXPECT_THAT(atTheBound, CompletesWith(QString::fromUtf8(padded)));
    EXPECT_THAT(over, FailsWith<StateError>("Configuration document exceeds 4 MiB."));
    EXPECT_TRUE(missing.hasError());
    EXPECT_THROW(std::rethrow_exception(missing.error().exception), os::FileSystemError);
}

}  // namespace
}  // namespace vexo
