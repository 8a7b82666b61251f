#pragma once

// VexoClientResult<T>: what every repository operation answers, instead of throwing for server,
// network, time-out, cancellation, closed-state or mapping errors. It is one of two immutable
// variants: VexoClientSuccess<T> with the value, or VexoClientFailureResult with the failure. An
// operation without a value answers the one constant success, vexoClientSuccessWithoutValue.
//
//     async::Future<VexoClientResult<Snapshot>> load() {
//         if (closed_) co_return VexoClientFailureResult(closedFailure());
//         co_return VexoClientSuccess(snapshot);
//     }
//     if (result.isFailure()) show(result.failure().message()); else use(result.value());
//     const Snapshot &snapshot = result.orThrow();   // throws the carried VexoClientFailure
//
// Values are immutable and may be copied freely.

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/errors/assert.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

template <class T>
class VexoClientSuccess {
public:
    explicit VexoClientSuccess(T value) : value_(std::move(value)) {}
    const T &value() const { return value_; }

private:
    T value_;
};

template <>
class VexoClientSuccess<void> {
public:
    constexpr VexoClientSuccess() = default;
};

// The success of an operation that has no value to give.
inline constexpr VexoClientSuccess<void> vexoClientSuccessWithoutValue{};

class VexoClientFailureResult {
public:
    explicit VexoClientFailureResult(VexoClientFailure failure) : failure_(std::move(failure)) {}
    const VexoClientFailure &failure() const { return failure_; }

private:
    VexoClientFailure failure_;
};

template <class T>
class VexoClientResult {
public:
    using Variant = std::variant<VexoClientSuccess<T>, VexoClientFailureResult>;

    VexoClientResult(VexoClientSuccess<T> success) : variant_(std::move(success)) {}
    // A success of a value that converts to T (a model given as its base, a text literal ...).
    template <class U>
    requires(!std::is_void_v<T> && !std::is_void_v<U> && !std::same_as<U, T> &&
             std::convertible_to<const U &, T>) VexoClientResult(const VexoClientSuccess<U> &success)
        : variant_(VexoClientSuccess<T>(T(success.value()))) {}
    VexoClientResult(VexoClientFailureResult failure) : variant_(std::move(failure)) {}

    bool isSuccess() const { return variant_.index() == 0; }
    bool isFailure() const { return variant_.index() == 1; }

    // The value of a success; asking a failure for it is a broken invariant (then the failure is
    // thrown).
    template <class U = T>
    requires(!std::is_void_v<U>) const U &value() const {
        VEXO_ASSERT(isSuccess(), throw failure());
        return std::get<0>(variant_).value();
    }
    // The failure of a failure result; asking a success for it is a broken invariant.
    const VexoClientFailure &failure() const {
        VEXO_ASSERT(isFailure(), throw StateError(QStringLiteral("The result is a success.")));
        return std::get<1>(variant_).failure();
    }
    // The value of a success (nothing for T = void), or the carried failure thrown.
    decltype(auto) orThrow() const {
        if (isFailure()) throw std::get<1>(variant_).failure();
        if constexpr (!std::is_void_v<T>) return std::get<0>(variant_).value();
    }

    // For std::visit over the two variants.
    const Variant &variant() const { return variant_; }

private:
    Variant variant_;
};

}  // namespace vexo
