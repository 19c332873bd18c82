// 64-bit numbers out, as the 32-bit ones are: the same routines of
// number_output.h at the other width.
#include "console/number_output.h"

void PutUnsigned64(std::uint64_t value) { console80::internal::PutUnsignedDecimal(value); }

void PutSigned64(std::int64_t value) { console80::internal::PutSignedDecimal(value); }

void PutHex64(std::uint64_t value) { console80::internal::PutHexDigits(value); }
