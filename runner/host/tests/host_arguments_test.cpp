#include "runner/host/host_arguments.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(HostArguments, AreArgvAfterTheProgramWithInvalidUtf8Emptied) {
    struct Case {
        const char *name;
        std::vector<std::string> argv;
        std::vector<std::string> arguments;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no arguments", {"vexo"}, {}},
             {"in order, as given", {"vexo", "one", "two words", ""}, {"one", "two words", ""}},
             {"Cyrillic and a byte-order mark are text",
              {"vexo", "Привет", "\xEF\xBB\xBFx"},
              {"Привет", "\xEF\xBB\xBFx"}},
             {"Qt's options stay: Qt has not seen them yet",
              {"vexo", "-platform", "offscreen"},
              {"-platform", "offscreen"}},
             {"a stray byte", {"vexo", "before", "\xFF", "after"}, {"before", "", "after"}},
             {"a cut sequence", {"vexo", "\xD0"}, {""}},
             {"an overlong form", {"vexo", "\xC0\xAF"}, {""}},
             {"an encoded surrogate", {"vexo", "\xED\xA0\x80"}, {""}},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<char *> argv;
        for (const std::string &argument : c.argv) argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(hostArguments(int(c.argv.size()), argv.data()), c.arguments);
    }
}

}  // namespace
}  // namespace vexo
