#pragma once

// One valid calling configuration for the tests of whatever takes one, so that a new field gets its
// sample value in one place:
//
//     const CallingConfiguration configuration = vexo::testing::sampleCallingConfiguration();
//     auto fields = vexo::testing::sampleCallingConfigurationFields();   // to change one field first
//     fields.registrationExpires = 60s;
//
// Registers alice at wss://pbx.example:8443/ws with a Digest password ("secret", realm "pbx").

#include "vexo_calling/contracts/calling_configuration.h"

namespace vexo::testing {

CallingConfiguration::Fields sampleCallingConfigurationFields();
CallingConfiguration sampleCallingConfiguration();

}  // namespace vexo::testing
