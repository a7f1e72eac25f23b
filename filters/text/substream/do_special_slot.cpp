// The VwDoSpecial slot of the routine table: the sub-stream open, which the
// host finds there for interface versions 19 and up.
#include "frame/frame.h"

namespace vstext {
VwRoutine DoSpecialRoutine() { return reinterpret_cast<VwRoutine>(&VwDoSpecial); }
}  // namespace vstext
