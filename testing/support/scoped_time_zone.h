#pragma once

// Runs a test's local times in one zone (TZ) and puts back what the process had when it ends.
//
//     const ScopedTimeZone berlin("Europe/Berlin");
//     DateTime::local(2025, 3, 30, 2, 30);   // read in CET/CEST

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vexo::testing {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone) {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace vexo::testing
