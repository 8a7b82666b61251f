#include "runner/win32/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/win32/tests/probe_process.h"

namespace vexo {
namespace {

using testing::ProbeProcess;
using testing::ScratchFolder;

std::vector<std::string> fromHexLines(const std::string &text) {
    std::vector<std::string> arguments;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string argument;
        for (size_t i = 0; i + 1 < line.size(); i += 2) {
            argument.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// The arguments a started program gets for the command line after its path.
std::vector<std::string> argumentsOf(const std::wstring &tail) {
    ScratchFolder folder;
    const std::wstring program = folder.copyOfProbe(L"vexo.exe");
    const std::wstring out = folder.path() + L"\\arguments.txt";
    SetEnvironmentVariableW(L"VEXO_PROBE_OUT", out.c_str());
    ProbeProcess probe(program, L"arguments", L"\"" + program + L"\"" + tail);
    SetEnvironmentVariableW(L"VEXO_PROBE_OUT", nullptr);
    EXPECT_EQ(probe.wait(), 0u);
    std::ifstream file(std::filesystem::path(out), std::ios::binary);
    return fromHexLines(std::string(std::istreambuf_iterator<char>(file), {}));
}

TEST(CommandLineArgumentsUtf8, AStartedProgramGetsItsArgumentsSplitByTheSystemsRules) {
    struct Case {
        const wchar_t *tail;
        std::vector<std::string> arguments;
    };
    for (const Case &c : std::initializer_list<Case>{
             {L"", {}},
             {L"   ", {}},
             {L" one two", {"one", "two"}},
             {L" \"two words\" next", {"two words", "next"}},
             {L" \"\" after", {"", "after"}},
             {L" say\\\"hi\\\"", {"say\"hi\""}},
             {L" \"C:\\Program Files\\\\\"", {"C:\\Program Files\\"}},
             {L" Привет", {"Привет"}},
             // A lone surrogate is not UTF-16: "" in its place, and the next keeps its position.
             {L" before \xD800 after", {"before", "", "after"}},
             {L" \xDC00x", {""}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.tail)));
        EXPECT_EQ(argumentsOf(c.tail), c.arguments);
    }
}

TEST(WideToUtf8, RefusesWhatIsNotUtf16) {
    EXPECT_EQ(wideToUtf8(L""), std::string());
    EXPECT_EQ(wideToUtf8(L"Kordel \u2116 1"), std::string("Kordel \xE2\x84\x96 1"));
    EXPECT_EQ(wideToUtf8(L"\xD83D\xDE00"), std::string("\xF0\x9F\x98\x80"));
    EXPECT_EQ(wideToUtf8(L"\xD83D"), std::nullopt);
    EXPECT_EQ(wideToUtf8(L"a\xDE00z"), std::nullopt);
}

}  // namespace
}  // namespace vexo
