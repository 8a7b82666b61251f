#include <gtest/gtest.h>

#include <QProcess>

#include "vexo_calling_integration/messages/tests/written_messages.h"
#include "vexo_calling_integration/messages/vexo_calling_message_codec.h"

namespace vexo {
namespace {

// What node's JSON.stringify writes for the value that `body` parses to.
QByteArray nodeCompactForm(const QByteArray &body) {
    QProcess node;
    node.start(QStringLiteral(VEXO_NODE),
               {QStringLiteral("-e"), QStringLiteral("process.stdout.write(JSON.stringify(JSON.parse("
                                                     "require('fs').readFileSync(0, 'utf8'))))")});
    node.write(body);
    node.closeWriteChannel();
    EXPECT_TRUE(node.waitForFinished(30000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return node.readAllStandardOutput();
}

TEST(VexoCallingMessageCompactFormTest, WrittenBodiesAreWhatJsonStringifyWrites) {
    const VexoCallingMessageCodec codec;
    for (const auto &message : testing::writtenMessages()) {
        const QByteArray body = codec.encode(message).toUtf8();
        EXPECT_EQ(body, nodeCompactForm(body));
    }
}

}  // namespace
}  // namespace vexo
