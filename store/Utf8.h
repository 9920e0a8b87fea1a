#pragma once

#include <QtGlobal>

namespace utf8 {

// The length of the well-formed UTF-8 sequence of more than one byte that
// begins at b[i] (a byte of 0x80 or more), 0 when it is not one: a lead byte
// that begins none, a sequence cut by the end, a shorter form, a surrogate or
// a value beyond U+10FFFF.
inline qsizetype SequenceAt(const uchar* b, qsizetype i, qsizetype size)
{
    const uchar c = b[i];
    const qsizetype length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > size)
        return 0;
    // The second byte's range narrows where a shorter form, a surrogate or too large a value would follow.
    const uchar low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const uchar high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (b[i + 1] < low || b[i + 1] > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k)
        if ((b[i + k] & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace utf8
