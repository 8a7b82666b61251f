#pragma once

// Conversions between UTF-8 bytes and the updater's UTF-16 texts.
//
// utf8ToUtf16 never fails: each ill-formed part of the input (a stray continuation byte, a truncated
// or overlong sequence, an encoded surrogate, a value past U+10FFFF) becomes one U+FFFD, the largest
// part of a sequence that could still have been valid counting as one, which is how the system's own
// UTF-8 decoder treats bytes when it is not asked to stop at the first error. utf16ToUtf8 writes an
// unpaired surrogate as U+FFFD.
//
//     utf8ToUtf16("caf\xC3\xA9") == u"café";   utf8ToUtf16("\xC3") == u"\uFFFD"

#include <string>
#include <string_view>

namespace vexo::updater {

std::u16string utf8ToUtf16(std::string_view bytes);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace vexo::updater
