// Only what a terminal makes of characters lives here: which bytes form a
// UTF-8 character, how many columns it takes, where the cursor goes after it,
// and where a character of an entry ends (its combining marks with it), how
// many come before a place and where one with a given first code point is. The
// line editor lays its entry out by these rules, and the POSIX layer follows
// its own output by them. The width tables are reached through ColumnsOf
// alone, so that only a program that measures characters carries them.

#include "platform/shared/characters.h"

#include <cstring>

namespace console80::editing {
namespace {

// Both ends belong to the range, so a single code point has first equal to last. A table of these
// must stay in ascending order without overlaps, because InRanges searches it by halving.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

// Combining marks, and the invisible format characters that terminals draw in
// no column of their own.
constexpr Range zero_width[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},   {0x0730, 0x074A},
    {0x07A6, 0x07B0},   {0x07EB, 0x07F3},   {0x0816, 0x0819},   {0x081B, 0x0823},
    {0x0825, 0x0827},   {0x0829, 0x082D},   {0x0859, 0x085B},   {0x08D4, 0x08E1},
    {0x08E3, 0x0902},   {0x093A, 0x093A},   {0x093C, 0x093C},   {0x0941, 0x0948},
    {0x094D, 0x094D},   {0x0951, 0x0957},   {0x0962, 0x0963},   {0x0981, 0x0981},
    {0x09BC, 0x09BC},   {0x09C1, 0x09C4},   {0x09CD, 0x09CD},   {0x09E2, 0x09E3},
    {0x0A01, 0x0A02},   {0x0A3C, 0x0A3C},   {0x0A41, 0x0A42},   {0x0A47, 0x0A48},
    {0x0A4B, 0x0A4D},   {0x0A51, 0x0A51},   {0x0A70, 0x0A71},   {0x0A75, 0x0A75},
    {0x0A81, 0x0A82},   {0x0ABC, 0x0ABC},   {0x0AC1, 0x0AC5},   {0x0AC7, 0x0AC8},
    {0x0ACD, 0x0ACD},   {0x0AE2, 0x0AE3},   {0x0B01, 0x0B01},   {0x0B3C, 0x0B3C},
    {0x0B3F, 0x0B3F},   {0x0B41, 0x0B44},   {0x0B4D, 0x0B4D},   {0x0B56, 0x0B56},
    {0x0B62, 0x0B63},   {0x0B82, 0x0B82},   {0x0BC0, 0x0BC0},   {0x0BCD, 0x0BCD},
    {0x0C00, 0x0C00},   {0x0C3E, 0x0C40},   {0x0C46, 0x0C48},   {0x0C4A, 0x0C4D},
    {0x0C55, 0x0C56},   {0x0C62, 0x0C63},   {0x0C81, 0x0C81},   {0x0CBC, 0x0CBC},
    {0x0CBF, 0x0CBF},   {0x0CC6, 0x0CC6},   {0x0CCC, 0x0CCD},   {0x0CE2, 0x0CE3},
    {0x0D01, 0x0D01},   {0x0D41, 0x0D44},   {0x0D4D, 0x0D4D},   {0x0D62, 0x0D63},
    {0x0DCA, 0x0DCA},   {0x0DD2, 0x0DD4},   {0x0DD6, 0x0DD6},   {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EB9},
    {0x0EBB, 0x0EBC},   {0x0EC8, 0x0ECD},   {0x0F18, 0x0F19},   {0x0F35, 0x0F35},
    {0x0F37, 0x0F37},   {0x0F39, 0x0F39},   {0x0F71, 0x0F7E},   {0x0F80, 0x0F84},
    {0x0F86, 0x0F87},   {0x0F8D, 0x0FBC},   {0x0FC6, 0x0FC6},   {0x102D, 0x1030},
    {0x1032, 0x1037},   {0x1039, 0x103A},   {0x103D, 0x103E},   {0x1058, 0x1059},
    {0x105E, 0x1060},   {0x1071, 0x1074},   {0x1082, 0x1082},   {0x1085, 0x1086},
    {0x108D, 0x108D},   {0x109D, 0x109D},   {0x1160, 0x11FF},   {0x135D, 0x135F},
    {0x1712, 0x1714},   {0x1732, 0x1734},   {0x1752, 0x1753},   {0x1772, 0x1773},
    {0x17B4, 0x17B5},   {0x17B7, 0x17BD},   {0x17C6, 0x17C6},   {0x17C9, 0x17D3},
    {0x17DD, 0x17DD},   {0x180B, 0x180E},   {0x1885, 0x1886},   {0x18A9, 0x18A9},
    {0x1920, 0x1922},   {0x1927, 0x1928},   {0x1932, 0x1932},   {0x1939, 0x193B},
    {0x1A17, 0x1A18},   {0x1A1B, 0x1A1B},   {0x1A56, 0x1A56},   {0x1A58, 0x1A5E},
    {0x1A60, 0x1A60},   {0x1A62, 0x1A62},   {0x1A65, 0x1A6C},   {0x1A73, 0x1A7C},
    {0x1A7F, 0x1A7F},   {0x1AB0, 0x1AFF},   {0x1B00, 0x1B03},   {0x1B34, 0x1B34},
    {0x1B36, 0x1B3A},   {0x1B3C, 0x1B3C},   {0x1B42, 0x1B42},   {0x1B6B, 0x1B73},
    {0x1B80, 0x1B81},   {0x1BA2, 0x1BA5},   {0x1BA8, 0x1BA9},   {0x1BAB, 0x1BAD},
    {0x1BE6, 0x1BE6},   {0x1BE8, 0x1BE9},   {0x1BED, 0x1BED},   {0x1BEF, 0x1BF1},
    {0x1C2C, 0x1C33},   {0x1C36, 0x1C37},   {0x1CD0, 0x1CD2},   {0x1CD4, 0x1CE0},
    {0x1CE2, 0x1CE8},   {0x1CED, 0x1CED},   {0x1CF4, 0x1CF4},   {0x1CF8, 0x1CF9},
    {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},
    {0x20D0, 0x20F0},   {0x2CEF, 0x2CF1},   {0x2D7F, 0x2D7F},   {0x2DE0, 0x2DFF},
    {0x302A, 0x302D},   {0x3099, 0x309A},   {0xA66F, 0xA672},   {0xA674, 0xA67D},
    {0xA69E, 0xA69F},   {0xA6F0, 0xA6F1},   {0xA802, 0xA802},   {0xA806, 0xA806},
    {0xA80B, 0xA80B},   {0xA825, 0xA826},   {0xA8C4, 0xA8C5},   {0xA8E0, 0xA8F1},
    {0xA926, 0xA92D},   {0xA947, 0xA951},   {0xA980, 0xA982},   {0xA9B3, 0xA9B3},
    {0xA9B6, 0xA9B9},   {0xA9BC, 0xA9BC},   {0xA9E5, 0xA9E5},   {0xAA29, 0xAA2E},
    {0xAA31, 0xAA32},   {0xAA35, 0xAA36},   {0xAA43, 0xAA43},   {0xAA4C, 0xAA4C},
    {0xAA7C, 0xAA7C},   {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB4},   {0xAAB7, 0xAAB8},
    {0xAABE, 0xAABF},   {0xAAC1, 0xAAC1},   {0xAAEC, 0xAAED},   {0xAAF6, 0xAAF6},
    {0xABE5, 0xABE5},   {0xABE8, 0xABE8},   {0xABED, 0xABED},   {0xFB1E, 0xFB1E},
    {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x1D167, 0x1D169}, {0x1D173, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// Wide and full-width East Asian characters, and the emoji that terminals draw
// two columns wide.
constexpr Range double_width[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335},
    {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Binary search over a sorted table whose size is taken from the array type, so adding a row needs
// no other change. A row put out of order can hide itself and others from the search.
template <std::size_t count>
bool InRanges(const Range (&ranges)[count], std::uint32_t code_point) {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (code_point < ranges[middle].first) {
            // high is exclusive: the candidates are ranges[low] up to, but not including,
            // ranges[high]. That is why middle itself is dropped here, and why the other branch
            // goes to middle + 1.
            high = middle;
        } else if (code_point > ranges[middle].last) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    // A code point in a gap ends here. U+0370 lies above 0x0300-0x036F and below 0x0483-0x0489, so
    // low and high meet between those two rows.
    return false;
}

// True for 0x80 to 0xBF, the bytes whose top two bits are 10.
constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point at `at`, or 0 where the bytes start no UTF-8 sequence.
std::uint32_t CodePointAt(const unsigned char* bytes, std::size_t length, std::size_t at) {
    std::uint32_t code_point = bytes[at];
    // ASCII must bypass DecodeUtf8, which gives 0 for it as well as for malformed bytes. The 0
    // returned for malformed bytes is in neither width table, so ColumnsOf gives it one column and
    // it is not taken for a mark. `at` must be below length.
    if (code_point >= 0x80 && DecodeUtf8(bytes + at, length - at, &code_point) == 0) {
        return 0;
    }
    return code_point;
}

// Tests for zero columns, so invisible format characters such as U+200D count as marks too and
// stay with the character before them. ASCII is answered without a table search; the lowest
// zero-width entry is U+0300.
bool IsCombiningAt(const unsigned char* bytes, std::size_t length, std::size_t at) {
    return bytes[at] >= 0x80 && ColumnsOf(CodePointAt(bytes, length, at)) == 0;
}

// Steps by the shape of the bytes, not by a decoded length: one byte at least, then each
// continuation byte that follows. Malformed input therefore still makes progress: E4 B8 followed
// by 'a' stops at the 'a', and a run of stray continuation bytes is passed as one unit.
std::size_t NextCodePoint(const unsigned char* bytes, std::size_t length, std::size_t at) {
    ++at;
    while (at < length && IsContinuation(bytes[at])) {
        ++at;
    }
    return at;
}

}  // namespace

// Judges the lead alone; the bytes after it may still be missing or wrong. C0 and C1 could only
// begin overlong forms, and F5 upwards would pass U+10FFFF. DecodeUtf8 tests the same three
// ranges, so a change here belongs there too.
std::size_t Utf8LengthOfLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Collects the payload bits of the lead, then six more from each continuation byte, and checks the
// result last. E2 82 AC goes 0x2, 0x82, 0x20AC and gives length 3. *code_point is written only on
// success.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t count, std::uint32_t* code_point) {
    if (count == 0) {
        return 0;
    }
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        // The mask keeps the payload bits of the lead. smallest is the lowest code point that
        // needs this many bytes, used below to refuse overlong forms.
        length = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as none, and the loop below cannot read
    // past count.
    if (count < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(bytes[i])) {
            return 0;
        }
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }
    // The lead ranges alone let some bad values through: E0 9F BF gives 0x7FF, which fits in two
    // bytes; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code_point = value;
    return length;
}

int ColumnsOf(std::uint32_t code_point) {
    // The zero-width table has to be asked first, because the wide ranges are coarse and cover
    // some marks: U+302A lies inside 0x2E80-0x303E and must still take no column. Whatever is in
    // neither table, control characters included, comes out as 1.
    if (InRanges(zero_width, code_point)) {
        return 0;
    }
    return InRanges(double_width, code_point) ? 2 : 1;
}

// Terminals hold the cursor on the last column after a character written
// there, with a wrap pending: the next character goes to the next row first.
void AdvanceOverCharacter(RowPosition& position, int columns, int width) {
    // A mark leaves a pending wrap as it is, since it joins the character already written in the
    // last column.
    if (columns <= 0) {
        return;
    }
    // On a terminal one column wide, a wide character is counted as one column; otherwise it would
    // fit on no row.
    if (columns > width) {
        columns = width;
    }
    // The flag needs its own test: at width 80 with a wrap pending the column is 79, and 79 + 1 is
    // not above 80. The sum catches a wide character at column 79, which starts the next row and
    // leaves the cursor at column 2.
    if (position.wrap_pending || position.column + columns > width) {
        position.column = 0;
        position.wrap_pending = false;
    }
    position.column += columns;
    // At width 80, a narrow character written at column 79 brings the sum to 80; the cursor is
    // then held at 79 with the wrap pending. The column thus stays within 0 to width - 1.
    if (position.column >= width) {
        position.column = width - 1;
        position.wrap_pending = true;
    }
}

// The marks after a character belong to it: the edit point never stands
// between them.
std::size_t NextCharacter(const unsigned char* bytes, std::size_t length, std::size_t at,
                          bool utf8) {
    if (!utf8) {
        return at + 1;
    }
    // The base is passed without being examined, so a mark with nothing before it serves as its
    // own base. For 'e' CC 81 (e with U+0301), offset 0 goes to 1 here, and the loop takes it on
    // to 3.
    at = NextCodePoint(bytes, length, at);
    while (at < length && IsCombiningAt(bytes, length, at)) {
        at = NextCodePoint(bytes, length, at);
    }
    return at;
}

// `at` must be above 0: both paths subtract before they test, and the offset is unsigned.
std::size_t PreviousCharacter(const unsigned char* bytes, std::size_t length, std::size_t at,
                              bool utf8) {
    if (!utf8) {
        return at - 1;
    }
    // Each round backs up to the start of one code point, and the rounds go on while that is a
    // mark. From offset 3 in 'e' CC 81 the first round stops at 1, on the mark, and the second at
    // 0, on the 'e'. Offset 0 ends the search even if a mark stands there.
    do {
        --at;
        while (at > 0 && IsContinuation(bytes[at])) {
            --at;
        }
    } while (at > 0 && IsCombiningAt(bytes, length, at));
    return at;
}

// Walks from the start, so the cost grows with `at`. An offset inside a character counts that
// character as well: in 'e' CC 81, offset 0 gives 0 and offset 1 gives 1. An offset beyond length
// gives the total.
std::size_t CharacterIndex(const unsigned char* bytes, std::size_t length, std::size_t at,
                           bool utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < at && i < length; i = NextCharacter(bytes, length, i, utf8)) {
        ++count;
    }
    return count;
}

// Undoes CharacterIndex for an offset where a character starts. An index equal to the number of
// characters gives length, the place after the last one.
std::size_t CharacterOffset(const unsigned char* bytes, std::size_t length, std::size_t index,
                            bool utf8) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < length; ++i) {
        at = NextCharacter(bytes, length, at, utf8);
    }
    return at;
}

// Compares only the first code point of each character, so a plain 'e' also finds an 'e' that
// carries marks. The character at `at` itself is passed over before the first comparison.
std::size_t FindCharacterAfter(const unsigned char* bytes, std::size_t length, std::size_t at,
                               const unsigned char* code_point, std::size_t code_point_length,
                               bool utf8) {
    if (at >= length) {
        return length;
    }
    for (at = NextCharacter(bytes, length, at, utf8); at < length;
         at = NextCharacter(bytes, length, at, utf8)) {
        // In an 8-bit set each byte is a whole character. In UTF-8 a byte that leads no sequence
        // gives 0 here, which equals no code point of one or more bytes.
        const std::size_t own = utf8 && bytes[at] >= 0x80 ? Utf8LengthOfLead(bytes[at]) : 1;
        // The order matters: equal lengths keep memcmp within code_point, and the bound keeps it
        // from reading past length when the last sequence is cut short.
        if (own == code_point_length && at + own <= length &&
            std::memcmp(bytes + at, code_point, own) == 0) {
            return at;
        }
    }
    return length;
}

}  // namespace console80::editing
