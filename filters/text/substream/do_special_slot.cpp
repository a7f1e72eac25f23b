// The VwDoSpecial slot of the routine table; null until the sub-stream lands.
#include "frame/frame.h"

namespace vstext {
VwRoutine DoSpecialRoutine() { return nullptr; }
}  // namespace vstext
