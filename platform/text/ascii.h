#pragma once

// The fast path of the UTF-8 decoders: text is mostly ASCII, taken here sixteen bytes at a time.
//
//     const qsizetype taken = text::takeAscii(bytes, size, out);  // out[0..taken) widened

#include <QtGlobal>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexo::text {

// The length of the run of ASCII bytes at the start of `bytes`, widened into `out` when it is given
// (with room for `size` units).
inline qsizetype takeAscii(const char *bytes, qsizetype size, char16_t *out = nullptr) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        if (_mm_movemask_epi8(block) != 0) break;
        if (out) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(block, zero));
        }
        i += 16;
    }
#else
    while (i + 8 <= size) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ULL) break;
        if (out)
            for (int k = 0; k < 8; ++k) out[i + k] = char16_t((word >> (8 * k)) & 0xFF);
        i += 8;
    }
#endif
    while (i < size && quint8(bytes[i]) < 0x80) {
        if (out) out[i] = char16_t(quint8(bytes[i]));
        ++i;
    }
    return i;
}

}  // namespace vexo::text
