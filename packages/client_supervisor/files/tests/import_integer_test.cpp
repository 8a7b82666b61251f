#include "client_supervisor/files/import_integer.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(ParseImportInteger, Placeholder) {
    EXPECT_EQ(parseImportInteger(QStringLiteral("5")), 5);
}

}  // namespace
}  // namespace vexo
