// The keyboard model of the recording double.
#include "tests/support/fake_platform.h"

namespace fake {

void ResetInput() {}

}  // namespace fake
