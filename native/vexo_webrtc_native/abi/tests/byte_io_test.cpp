#include "native/vexo_webrtc_native/abi/byte_io.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace vexo_webrtc_native::abi {
namespace {

TEST(ByteIo, WritesAndReadsLittleEndianAtAnyOffset) {
    std::array<std::byte, 16> bytes{};
    ASSERT_TRUE(storeU32(bytes, 1, 0x11223344u));
    EXPECT_EQ(bytes[1], std::byte{0x44});
    EXPECT_EQ(bytes[4], std::byte{0x11});
    EXPECT_EQ(loadU32(bytes, 1), 0x11223344u);
    EXPECT_EQ(loadU16(bytes, 2), 0x2233u);

    ASSERT_TRUE(storeI64(bytes, 8, -2));
    EXPECT_EQ(loadU64(bytes, 8), std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_EQ(loadI64(bytes, 8), -2);
    ASSERT_TRUE(storeF64(bytes, 8, 0.25));
    EXPECT_EQ(loadF64(bytes, 8), 0.25);
}

TEST(ByteIo, NeverReachesPastTheSpan) {
    std::array<std::byte, 12> bytes{};
    bytes.fill(std::byte{0x5A});
    const std::span<std::byte> all(bytes);
    // The last field that fits ends exactly at the span's end; one byte further does not fit.
    EXPECT_TRUE(loadU32(all, 8).has_value());
    EXPECT_FALSE(loadU32(all, 9).has_value());
    EXPECT_TRUE(loadU64(all, 4).has_value());
    EXPECT_FALSE(loadU64(all, 5).has_value());
    EXPECT_FALSE(loadU16(all, 11).has_value());
    // Offsets near the top of size_t must not wrap around into the span.
    EXPECT_FALSE(loadU32(all, std::numeric_limits<std::size_t>::max() - 1).has_value());
    EXPECT_FALSE(loadU32(all.first(0), 0).has_value());

    EXPECT_FALSE(storeU64(all.first(10), 4, 0));
    EXPECT_FALSE(storeU16(all, std::numeric_limits<std::size_t>::max(), 0));
    EXPECT_EQ(loadU32(all, 8), 0x5A5A5A5Au);  // refused stores wrote nothing

    EXPECT_TRUE(allZero(all, 4, 0));
    EXPECT_FALSE(allZero(all, 13, 0));
}

}  // namespace
}  // namespace vexo_webrtc_native::abi
