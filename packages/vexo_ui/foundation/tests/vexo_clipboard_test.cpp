#include "vexo_ui/foundation/vexo_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(VexoClipboard, WritesTextThatReadsBackFromTheSystemClipboard) {
    EXPECT_TRUE(VexoClipboard::system().setText(u"+79001234567"_s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"+79001234567"_s);
    EXPECT_TRUE(VexoClipboard::system().setText(u"Анна Петрова"_s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Анна Петрова"_s);
}

TEST(VexoClipboard, AWriteThatAnotherOwnerOverwritesAtOnceIsAFailure) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    bool taken = false;
    // Another owner takes the clipboard as soon as it changes, before it is read back.
    const auto connection = QObject::connect(clipboard, &QClipboard::dataChanged, [&] {
        if (taken) return;
        taken = true;
        clipboard->setText(u"чужое"_s);
    });
    EXPECT_FALSE(VexoClipboard::system().setText(u"+79001234567"_s));
    QObject::disconnect(connection);
    EXPECT_TRUE(taken);
    EXPECT_EQ(clipboard->text(), u"чужое"_s);
    EXPECT_TRUE(VexoClipboard::system().setText(u"+79001234567"_s));
}

}  // namespace
}  // namespace vexo
