#pragma once

// The manifest fixtures of tests/data, as the build wrote them with this build's package identity.

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vexo::updater::testing {

inline std::string fixturePath(const std::string &name) {
    return std::string(VEXO_UPDATER_FIXTURES_DIR) + "/" + name;
}

inline std::string readFixture(const std::string &name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace vexo::updater::testing
