#include "apps/vexo/session/application_manager_agent_config_controller.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo {
namespace {

TEST(ApplicationManagerAgentConfigController, RaisesTheRevisionOncePerNewConfigurationObject) {
    ApplicationManagerAgentConfigController controller;
    EXPECT_EQ(controller.revision(), 1);
    const auto configuration =
        std::make_shared<const CallingConfiguration>(testing::sampleCallingConfiguration());
    controller.updateCallingConfiguration(configuration);
    controller.updateCallingConfiguration(configuration);
    EXPECT_EQ(controller.revision(), 2);
    // An equal configuration is still another one.
    controller.updateCallingConfiguration(std::make_shared<const CallingConfiguration>(*configuration));
    EXPECT_EQ(controller.revision(), 3);
    controller.updateCallingConfiguration(nullptr);
    EXPECT_EQ(controller.revision(), 4);
    EXPECT_EQ(controller.callingConfiguration(), nullptr);
}

TEST(ApplicationManagerAgentConfigController, RefusesADynamicTokenConfigurationAndKeepsWhatItHeld) {
    ApplicationManagerAgentConfigController controller;
    auto fields = testing::sampleCallingConfigurationFields();
    fields.authorization = CallingDynamicTokenCredentials(QStringLiteral("1001"));
    try {
        controller.updateCallingConfiguration(std::make_shared<const CallingConfiguration>(fields));
        FAIL() << "accepted a dynamic token";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Manager Agent configuration cannot persist dynamic SIP tokens."));
    }
    EXPECT_EQ(controller.revision(), 1);
    EXPECT_EQ(controller.callingConfiguration(), nullptr);
}

}  // namespace
}  // namespace vexo
