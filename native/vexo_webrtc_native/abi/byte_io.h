#pragma once

// Little-endian loads and stores at a byte offset of a span, the only way the plugin and the engine
// touch each other's records. Every access is checked against the span: a load outside it gives no
// value and a store outside it writes nothing and reports false, so a wrong offset or a record
// shorter than its owner claims never reads or writes past the buffer. Nothing here is ever laid
// over engine memory as a struct: records differ in size between engine versions, and a struct
// would silently take the compiler's padding and the host's byte order.
//
//     std::array<std::byte, build_record::kSize> record{};
//     if (!storeU32(record, kSizeOffset, build_record::kSize)) { ... }
//     const std::optional<std::uint32_t> version = loadU32(record, build_record::kRecordVersion);

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace vexo_webrtc_native::abi {

namespace detail {

inline bool fits(std::size_t spanSize, std::size_t offset, std::size_t width) {
    return offset <= spanSize && width <= spanSize - offset;
}

template <typename Unsigned>
std::optional<Unsigned> loadUnsigned(std::span<const std::byte> bytes, std::size_t offset) {
    static_assert(std::is_unsigned_v<Unsigned>);
    if (!fits(bytes.size(), offset, sizeof(Unsigned))) return std::nullopt;
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        value |= static_cast<Unsigned>(std::to_integer<Unsigned>(bytes[offset + i]) << (8 * i));
    }
    return value;
}

template <typename Unsigned>
[[nodiscard]] bool storeUnsigned(std::span<std::byte> bytes, std::size_t offset, Unsigned value) {
    static_assert(std::is_unsigned_v<Unsigned>);
    if (!fits(bytes.size(), offset, sizeof(Unsigned))) return false;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
    return true;
}

}  // namespace detail

inline std::optional<std::uint16_t> loadU16(std::span<const std::byte> bytes, std::size_t offset) {
    return detail::loadUnsigned<std::uint16_t>(bytes, offset);
}
inline std::optional<std::uint32_t> loadU32(std::span<const std::byte> bytes, std::size_t offset) {
    return detail::loadUnsigned<std::uint32_t>(bytes, offset);
}
inline std::optional<std::uint64_t> loadU64(std::span<const std::byte> bytes, std::size_t offset) {
    return detail::loadUnsigned<std::uint64_t>(bytes, offset);
}
inline std::optional<std::int64_t> loadI64(std::span<const std::byte> bytes, std::size_t offset) {
    const auto raw = loadU64(bytes, offset);
    if (!raw) return std::nullopt;
    return std::bit_cast<std::int64_t>(*raw);
}
inline std::optional<double> loadF64(std::span<const std::byte> bytes, std::size_t offset) {
    const auto raw = loadU64(bytes, offset);
    if (!raw) return std::nullopt;
    return std::bit_cast<double>(*raw);
}

[[nodiscard]] inline bool storeU16(std::span<std::byte> bytes, std::size_t offset, std::uint16_t value) {
    return detail::storeUnsigned(bytes, offset, value);
}
[[nodiscard]] inline bool storeU32(std::span<std::byte> bytes, std::size_t offset, std::uint32_t value) {
    return detail::storeUnsigned(bytes, offset, value);
}
[[nodiscard]] inline bool storeU64(std::span<std::byte> bytes, std::size_t offset, std::uint64_t value) {
    return detail::storeUnsigned(bytes, offset, value);
}
[[nodiscard]] inline bool storeI64(std::span<std::byte> bytes, std::size_t offset, std::int64_t value) {
    return storeU64(bytes, offset, std::bit_cast<std::uint64_t>(value));
}
[[nodiscard]] inline bool storeF64(std::span<std::byte> bytes, std::size_t offset, double value) {
    return storeU64(bytes, offset, std::bit_cast<std::uint64_t>(value));
}

// Pointers travel as 64-bit words (the interface is defined for 64-bit processes only).
static_assert(sizeof(void *) == 8, "the engine interface is defined for 64-bit processes");

template <typename Function>
std::optional<Function *> loadFunction(std::span<const std::byte> bytes, std::size_t offset) {
    static_assert(std::is_function_v<Function>);
    const auto raw = loadU64(bytes, offset);
    if (!raw) return std::nullopt;
    return reinterpret_cast<Function *>(static_cast<std::uintptr_t>(*raw));
}

template <typename Function>
[[nodiscard]] bool storeFunction(std::span<std::byte> bytes, std::size_t offset, Function *function) {
    static_assert(std::is_function_v<Function>);
    return storeU64(bytes, offset, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(function)));
}

inline std::optional<const void *> loadPointer(std::span<const std::byte> bytes, std::size_t offset) {
    const auto raw = loadU64(bytes, offset);
    if (!raw) return std::nullopt;
    return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(*raw));
}

[[nodiscard]] inline bool storePointer(std::span<std::byte> bytes, std::size_t offset, const void *pointer) {
    return storeU64(bytes, offset, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

// True when the span holds only zero bytes in [offset, offset + width); false also when the range
// does not lie inside the span.
inline bool allZero(std::span<const std::byte> bytes, std::size_t offset, std::size_t width) {
    if (!detail::fits(bytes.size(), offset, width)) return false;
    for (std::size_t i = 0; i < width; ++i) {
        if (bytes[offset + i] != std::byte{0}) return false;
    }
    return true;
}

}  // namespace vexo_webrtc_native::abi
