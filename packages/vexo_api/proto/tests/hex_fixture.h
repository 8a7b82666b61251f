#pragma once

// Reads a byte fixture of tests/data/: hex byte pairs separated by blanks, "#" to the end of a
// line is a comment.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace vexo::api::testing {

inline std::string bytesFromHex(const std::string &text) {
    std::string bytes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) bytes.push_back(static_cast<char>(std::stoi(word, nullptr, 16)));
    }
    return bytes;
}

inline std::string hexFromBytes(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char b : bytes) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

inline std::string fixture(const std::string &name) {
    std::ifstream file(std::string(VEXO_API_PROTO_TEST_DATA) + "/" + name);
    EXPECT_TRUE(file) << "missing fixture " << name;
    std::stringstream text;
    text << file.rdbuf();
    return bytesFromHex(text.str());
}

}  // namespace vexo::api::testing
