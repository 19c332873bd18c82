// The exact decimal value of an 80-bit extended number, rounded to 19
// significant digits: the number m * 2^e is worked out in base 10^9, so its
// digits need no conversion, as m * 2^e for e >= 0 and as m * 5^-e (the
// digits of m * 2^e shifted -e places) for e < 0.
#include "console/extended_decimal.h"

#include <cstring>

namespace {

constexpr std::uint32_t limb_base = 1000000000;
// 5^16445 * 2^64, the largest product, has 11,514 decimal digits.
constexpr int most_limbs = 1300;

// A number in base 10^9, least significant limb first. Static: the library
// allocates nothing, and a dump is no place for 5 KB more of stack.
struct Decimal {
    std::uint32_t limbs[most_limbs];
    int count;
};
Decimal number;

void MultiplyBy(Decimal& d, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < d.count; ++i) {
        const std::uint64_t product = std::uint64_t{d.limbs[i]} * factor + carry;
        d.limbs[i] = static_cast<std::uint32_t>(product % limb_base);
        carry = product / limb_base;
    }
    while (carry != 0) {
        d.limbs[d.count++] = static_cast<std::uint32_t>(carry % limb_base);
        carry /= limb_base;
    }
}

void SetTo(Decimal& d, std::uint64_t value) {
    d.count = 0;
    do {
        d.limbs[d.count++] = static_cast<std::uint32_t>(value % limb_base);
        value /= limb_base;
    } while (value != 0);
}

// The digits of d, most significant first, into digits; returns how many.
int DigitsOf(const Decimal& d, char* digits) {
    int written = 0;
    for (int i = d.count - 1; i >= 0; --i) {
        char group[9];
        std::uint32_t limb = d.limbs[i];
        for (int k = 8; k >= 0; --k) {
            group[k] = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
        int first = 0;
        if (written == 0) {
            while (first < 8 && group[first] == '0') {
                ++first;
            }
        }
        for (int k = first; k < 9; ++k) {
            digits[written++] = group[k];
        }
    }
    return written;
}

char all_digits[most_limbs * 9];

void Padded(const char* word, char* text) {
    const std::size_t length = std::strlen(word);
    std::memcpy(text, word, length);
    std::memset(text + length, ' ', console80::internal::extended_text_length - length);
    text[console80::internal::extended_text_length] = '\0';
}

}  // namespace

void console80::internal::FormatExtended(const unsigned char bytes[10],
                                         char text[extended_text_length + 1]) {
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) {
        mantissa = mantissa << 8 | bytes[i];
    }
    const unsigned exponent_field = (bytes[9] & 0x7Fu) << 8 | bytes[8];
    const bool negative = (bytes[9] & 0x80u) != 0;
    const bool integer_bit = (mantissa >> 63) != 0;
    const char sign = negative ? '-' : '+';
    if (exponent_field == 0x7FFF) {
        const std::uint64_t fraction = mantissa & ~(std::uint64_t{1} << 63);
        if (!integer_bit) {
            Padded("unsupported", text);
        } else if (fraction == 0) {
            Padded(negative ? "-infinity" : "+infinity", text);
        } else if ((fraction >> 62) != 0) {
            Padded(negative ? "-QNaN" : "+QNaN", text);
        } else {
            Padded(negative ? "-SNaN" : "+SNaN", text);
        }
        return;
    }
    if (exponent_field != 0 && !integer_bit) {
        Padded("unsupported", text);
        return;
    }
    // value = mantissa * 2^power; a denormal's exponent is that of 1.
    const int power = (exponent_field == 0 ? 1 : static_cast<int>(exponent_field)) - 16383 - 63;
    int digit_count = 1;
    int decimal_exponent = 0;
    if (mantissa == 0) {
        all_digits[0] = '0';
    } else {
        SetTo(number, mantissa);
        if (power >= 0) {
            for (int left = power; left > 0; left -= 29) {
                MultiplyBy(number, std::uint32_t{1} << (left < 29 ? left : 29));
            }
        } else {
            for (int left = -power; left > 0; left -= 13) {
                std::uint32_t factor = 1;
                for (int k = 0; k < (left < 13 ? left : 13); ++k) {
                    factor *= 5;
                }
                MultiplyBy(number, factor);
            }
        }
        digit_count = DigitsOf(number, all_digits);
        // The digits of m * 5^k stand for m * 5^k / 10^k.
        decimal_exponent = digit_count - 1 + (power < 0 ? power : 0);
    }
    // Nineteen significant digits, to nearest, ties to even.
    constexpr int kept = 19;
    char shown[kept];
    for (int i = 0; i < kept; ++i) {
        shown[i] = i < digit_count ? all_digits[i] : '0';
    }
    if (digit_count > kept) {
        const char next = all_digits[kept];
        bool beyond = false;
        for (int i = kept + 1; i < digit_count && !beyond; ++i) {
            beyond = all_digits[i] != '0';
        }
        const bool odd = ((shown[kept - 1] - '0') & 1) != 0;
        if (next > '5' || (next == '5' && (beyond || odd))) {
            int i = kept - 1;
            while (i >= 0 && shown[i] == '9') {
                shown[i--] = '0';
            }
            if (i >= 0) {
                ++shown[i];
            } else {
                shown[0] = '1';  // 9.99...9 rounded up: 1.00...0 ten times larger
                ++decimal_exponent;
            }
        }
    }
    char* out = text;
    *out++ = sign;
    *out++ = shown[0];
    *out++ = '.';
    for (int i = 1; i < kept; ++i) {
        *out++ = shown[i];
    }
    *out++ = 'E';
    *out++ = decimal_exponent < 0 ? '-' : '+';
    unsigned magnitude =
        static_cast<unsigned>(decimal_exponent < 0 ? -decimal_exponent : decimal_exponent);
    for (int k = 3; k >= 0; --k) {
        out[k] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    out[4] = '\0';
}
