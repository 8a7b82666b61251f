#pragma once

// The number of one server session. Whatever belongs to a session captures its generation, so work
// started under an older session can be told apart and refused; page caches key their entries by
// the number. A generation never changes; the next session gets a new one with the next number.
//
//     const VexoSessionGeneration generation(3);
//     generation == VexoSessionGeneration(3);           // true; the hashes agree too
//     generation.toString();                            // "VexoSessionGeneration(3)"
//     VexoSessionGeneration(-1);                        // ArgumentError (value): "Must not be negative."
//
// Values are immutable and may be copied to any thread.

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace vexo {

class VexoSessionGeneration {
public:
    constexpr explicit VexoSessionGeneration(qint64 value) : value_(value) {
        if (value < 0) throwNegative();
    }

    // The generation 0, with which sign-in opens its validation session.
    static const VexoSessionGeneration initial;

    constexpr qint64 value() const { return value_; }
    // "VexoSessionGeneration(<value>)"
    QString toString() const;

    friend bool operator==(const VexoSessionGeneration &, const VexoSessionGeneration &) = default;

private:
    [[noreturn]] static void throwNegative();
    qint64 value_;
};

// Constant-initialised, so code that runs during static initialisation may use it too.
inline constexpr VexoSessionGeneration VexoSessionGeneration::initial{0};

inline size_t qHash(const VexoSessionGeneration &generation, size_t seed = 0) noexcept {
    return ::qHash(generation.value(), seed);
}

}  // namespace vexo

template <>
struct std::hash<vexo::VexoSessionGeneration> {
    size_t operator()(const vexo::VexoSessionGeneration &generation) const noexcept {
        return ::qHash(generation.value());
    }
};
