// Placeholder until this subsystem lands.
#include "readers/readers.h"

namespace vstext {
void Put8BitLine(const LineRecord *, TextProc *) {}
void Put7BitLine(const LineRecord *, TextProc *) {}
void SetDataString(LineRecord *line, const char *) { line->len = 0; line->pos = 0; line->lineFlags = 0; line->text[0] = 0; }
}  // namespace vstext
