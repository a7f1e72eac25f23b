// Placeholder until this subsystem lands.
#include "readers/lines.h"

namespace vstext {
int16_t ReadTextLine(LineRecord *line, ScanState *) { line->len = 0; line->lineFlags = 0x40; return 2; }
}  // namespace vstext
