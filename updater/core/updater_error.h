#pragma once

// The one kind of failure the updater raises: a short English text that names the point of failure.
// The run's top level turns every failure into exit code 1 (and, when installing, one fixed message
// box); the text itself is never shown, so it only has to tell a developer where the run stopped.
//
//     throw UpdaterError(u"Update manifest is empty.");
//     catch (const UpdaterError &error) { EXPECT_EQ(error.text(), u"Update manifest is empty."); }

#include <stdexcept>
#include <string>

namespace vexo::updater {

class UpdaterError : public std::runtime_error {
public:
    explicit UpdaterError(std::u16string text);
    const std::u16string &text() const { return text_; }

private:
    std::u16string text_;
};

// A failed system call's result code in the form "<call> failed: 0x%08X".
UpdaterError systemCallError(std::u16string_view call, unsigned long code);

}  // namespace vexo::updater
