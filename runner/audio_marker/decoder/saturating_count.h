#pragma once

// A non-negative 32-bit counter whose increments and additions stop at 2147483647 instead of
// wrapping: the decoder's diagnostic counters travel as 32-bit values, and a long capture full of
// noise may try more positions than that.
//
//     SaturatingCount attempts;
//     ++attempts;
//     attempts += trials;   // never past SaturatingCount::maximum

#include <cstdint>

namespace vexo::audio_marker {

class SaturatingCount {
public:
    static constexpr int32_t maximum = 2147483647;

    constexpr SaturatingCount() = default;
    constexpr explicit SaturatingCount(int64_t value) : value_(clamp(value)) {}

    constexpr int32_t value() const { return value_; }

    constexpr SaturatingCount &operator++() {
        if (value_ < maximum) ++value_;
        return *this;
    }
    // Takes a counted item back (a frame that moves from one tally to another); stops at 0.
    constexpr SaturatingCount &operator--() {
        if (value_ > 0) --value_;
        return *this;
    }
    constexpr SaturatingCount &operator+=(int64_t amount) {
        if (amount >= maximum) {
            value_ = maximum;
        } else if (amount <= -int64_t(maximum)) {
            value_ = 0;
        } else {
            value_ = clamp(int64_t(value_) + amount);
        }
        return *this;
    }
    constexpr SaturatingCount &operator+=(SaturatingCount other) { return *this += int64_t(other.value_); }

    friend constexpr bool operator==(SaturatingCount, SaturatingCount) = default;
    friend constexpr auto operator<=>(SaturatingCount, SaturatingCount) = default;

private:
    static constexpr int32_t clamp(int64_t value) {
        return value < 0 ? 0 : value > maximum ? maximum : int32_t(value);
    }
    int32_t value_ = 0;
};

}  // namespace vexo::audio_marker
