// Arbitrary bytes as a hotkey file: a configuration or a format error are expected, and what is
// accepted must be written back to a text that reads as the same configuration; crashes, leaks and
// any other kind of error are not.
#include <cstdint>
#include <cstdlib>

#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace vexo;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const auto configuration = OperatorHotkeyConfiguration::fromFileText(text);
        if (OperatorHotkeyConfiguration::fromFileText(configuration.toFileText()) != configuration)
            std::abort();
    } catch (const OperatorHotkeyConfigurationFormatException &) {
    }
    return 0;
}
