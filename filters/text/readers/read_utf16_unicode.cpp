// Placeholder until this subsystem lands.
#include "frame/output.h"
#include "readers/readers.h"

namespace vstext {
int16_t ReadLittleEndUnicode(CharStream *, TextProc *proc) { OutBreak(proc, VW_BREAK_END_OF_INPUT); return 0; }
int16_t ReadBigEndUnicode(CharStream *, TextProc *proc) { OutBreak(proc, VW_BREAK_END_OF_INPUT); return 0; }
}  // namespace vstext
