// The keys that sequences name, for the key decoding (key_decoding.cpp): a
// number, a final letter, or st's forms, taken apart from the reading of bytes.
#pragma once

#include "platform/shared/key_decoding.h"

namespace console80::editing {

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @).
NamedKey KeyOfNumber(unsigned number);
// ESC [ letter and ESC O letter.
NamedKey KeyOfLetter(unsigned char final);
// ESC O letter in the keypad's application mode.
NamedKey KeyOfKeypadLetter(unsigned char final);
// st's forms of ESC [ and a letter; a key of kNone for any other.
SequenceKey StKeyOf(const RawKey& key);

}  // namespace console80::editing
