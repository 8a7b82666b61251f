#pragma once

// The identifier of one call, unique within the running application; a map key throughout the
// calling code. Built from a text that is trimmed; a blank text is refused.
//
//     CallId id(" abc ");                 // id.value() == "abc"
//     std::unordered_map<CallId, int> m;  // hashes by value
//     CallId("  ");                        // ArgumentError (value): "Call ID must not be empty."

#include <QHash>
#include <QString>
#include <functional>

namespace vexo {

class CallId {
public:
    explicit CallId(const QString &value);

    const QString &value() const { return value_; }
    QString toString() const { return value_; }

    friend bool operator==(const CallId &, const CallId &) = default;

private:
    QString value_;
};

inline size_t qHash(const CallId &id, size_t seed = 0) noexcept {
    return qHash(id.value(), seed);
}

}  // namespace vexo

template <>
struct std::hash<vexo::CallId> {
    size_t operator()(const vexo::CallId &id) const noexcept { return qHash(id.value()); }
};
