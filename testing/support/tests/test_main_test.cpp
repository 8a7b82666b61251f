#include <gtest/gtest.h>

#include <QCoreApplication>

// What every test program may take for granted from the shared main and vexo_test().
TEST(TestMain, RunsInsideACoreApplicationOnTheOffscreenPlatform) {
    EXPECT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "offscreen");
}

TEST(TestMain, GetsEveryVariableItsTestDeclares) {
    EXPECT_EQ(qEnvironmentVariable("VEXO_TEST_FIRST"), "1");
    EXPECT_EQ(qEnvironmentVariable("VEXO_TEST_SECOND"), "two words");
}
