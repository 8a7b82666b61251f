#pragma once

// The engine library's two exports. They live in the ABI layer, so a test that links the layer
// with a core calls exactly the functions the shared library exports.
//
// Everything the interface fixes is honoured here, whatever core is linked: tables 1, 4, 5 and 6
// (tables 2 and 3 are not offered), the build record, the checks of every record a caller passes
// (a refused call returns its status and never calls back), call completions from the engine's own
// thread (exactly once per accepted command; by its deadline with result 4 when the core is late),
// the event callback and its barrier, the state and microphone records, and destruction.
//
//     std::array<std::byte, 184> core{};  // size 184 in the first word
//     vexo_webrtc_native_get_api_v1(1, core.data());

#include <cstdint>

#define VEXO_WEBRTC_NATIVE_EXPORT extern "C" __attribute__((visibility("default")))

VEXO_WEBRTC_NATIVE_EXPORT std::int32_t vexo_webrtc_native_abi_version_v1();
VEXO_WEBRTC_NATIVE_EXPORT std::uint32_t vexo_webrtc_native_get_api_v1(std::uint32_t tableId, void *table);
