#pragma once

// UniqueFunction<R(Args...)>: a move-only std::function, so that callbacks may own what they capture
// (a Timer, a StreamSubscription, a Completer) without copies. Small callables live inline (three
// pointers), larger ones on the heap. Calling an empty function is a broken invariant.
//
//     async::UniqueFunction<void()> task = [timer = std::move(timer)] { ... };
//     auto later = std::move(task);   // task is now empty
//     later();
//
// Not thread-safe by itself; a function may be moved to another thread and called there.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vexo::async {

template <class Signature>
class UniqueFunction;

template <class R, class... Args>
class UniqueFunction<R(Args...)> {
    static constexpr std::size_t inlineSize = 3 * sizeof(void *);

    template <class F>
    static constexpr bool storedInline =
        sizeof(F) <= inlineSize &&
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    struct Operations {
        R (*call)(void *, Args &&...);
        void (*relocate)(void *to, void *from) noexcept;  // move-construct into `to`, destroy `from`
        void (*destroy)(void *) noexcept;
    };

    template <class F>
    static F *target(void *storage) {
        if constexpr (storedInline<F>) {
            return std::launder(reinterpret_cast<F *>(storage));
        } else {
            return *std::launder(reinterpret_cast<F **>(storage));
        }
    }

    template <class F>
    static constexpr Operations operationsFor = {
        [](void *storage, Args &&...args) -> R { return (*target<F>(storage))(std::forward<Args>(args)...); },
        [](void *to, void *from) noexcept {
            if constexpr (storedInline<F>) {
                F *source = target<F>(from);
                ::new (to) F(std::move(*source));
                source->~F();
            } else {
                ::new (to) F *(*std::launder(reinterpret_cast<F **>(from)));
            }
        },
        [](void *storage) noexcept {
            if constexpr (storedInline<F>) {
                target<F>(storage)->~F();
            } else {
                delete target<F>(storage);
            }
        },
    };

public:
    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, UniqueFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F> &, Args...>)
        UniqueFunction(F &&function) {  // NOLINT: implicit like std::function
        using Stored = std::decay_t<F>;
        // A function named directly can never be null; only pointers are checked (and gcc warns otherwise).
        if constexpr (!std::is_function_v<std::remove_reference_t<F>> &&
                      (std::is_pointer_v<Stored> || std::is_member_pointer_v<Stored>)) {
            if (!function) return;
        }
        if constexpr (storedInline<Stored>) {
            ::new (static_cast<void *>(storage_)) Stored(std::forward<F>(function));
        } else {
            ::new (static_cast<void *>(storage_)) Stored *(new Stored(std::forward<F>(function)));
        }
        operations_ = &operationsFor<Stored>;
    }

    UniqueFunction(UniqueFunction &&other) noexcept { takeFrom(other); }
    UniqueFunction &operator=(UniqueFunction &&other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    UniqueFunction &operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    UniqueFunction(const UniqueFunction &) = delete;
    UniqueFunction &operator=(const UniqueFunction &) = delete;
    ~UniqueFunction() { reset(); }

    explicit operator bool() const noexcept { return operations_ != nullptr; }

    R operator()(Args... args) const { return operations_->call(storage_, std::forward<Args>(args)...); }

private:
    void reset() noexcept {
        if (operations_) {
            // Clear first: the callable's destructor may look at (or reassign) this function.
            const Operations *operations = std::exchange(operations_, nullptr);
            alignas(std::max_align_t) unsigned char local[inlineSize];
            operations->relocate(local, storage_);
            operations->destroy(local);
        }
    }
    void takeFrom(UniqueFunction &other) noexcept {
        if (other.operations_) {
            other.operations_->relocate(storage_, other.storage_);
            operations_ = std::exchange(other.operations_, nullptr);
        }
    }

    alignas(std::max_align_t) mutable unsigned char storage_[inlineSize];
    const Operations *operations_ = nullptr;
};

// A task without arguments or result: what schedulers run.
using Callback = UniqueFunction<void()>;

}  // namespace vexo::async
