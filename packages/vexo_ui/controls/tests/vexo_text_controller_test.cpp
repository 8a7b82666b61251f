#include "vexo_ui/controls/vexo_text_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

TEST(VexoTextControllerTest, ChangesReportTextAndSelectionOnceEach) {
    async::FakeScheduler scheduler;
    VexoTextController controller(QStringLiteral("Иван"));
    EXPECT_EQ(controller.selection(), (VexoTextSelection{4, 4}));
    std::vector<VexoTextValue> seen;
    auto subscription =
        controller.changes().listen([&](const VexoTextValue &value) { seen.push_back(value); });
    controller.setText(QStringLiteral("Иванов"));
    controller.setText(QStringLiteral("Иванов"));
    controller.setSelection({0, 99});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (VexoTextValue{QStringLiteral("Иванов"), {6, 6}}));
    EXPECT_EQ(seen[1].selection, (VexoTextSelection{0, 6}));
}

}  // namespace
}  // namespace vexo
