// Placeholder readers until each reader's own file lands.  TODO(remove).
#include "frame/output.h"
#include "readers/readers.h"

namespace vstext {
namespace {
// Every reader here ends its read at once through this one helper: the host gets an end-of-input
// break and no text, whatever the encoding.
int16_t EndOnly(CharStream *, TextProc *proc) {
    OutBreak(proc, VW_BREAK_END_OF_INPUT);
    return 0;
}
}  // namespace
// cs is passed on but EndOnly takes no byte from it, so the stream's position stays unchanged.
int16_t Read8BitText(CharStream *cs, TextProc *proc) { return EndOnly(cs, proc); }
int16_t Read7BitText(CharStream *cs, TextProc *proc) { return EndOnly(cs, proc); }
int16_t ReadLittleEndUnicode(CharStream *cs, TextProc *proc) { return EndOnly(cs, proc); }
int16_t ReadBigEndUnicode(CharStream *cs, TextProc *proc) { return EndOnly(cs, proc); }
int16_t ReadUTF8Unicode(CharStream *cs, TextProc *proc) { return EndOnly(cs, proc); }
int16_t ReadEBCDICText(CharStream *cs, TextProc *proc) { return EndOnly(cs, proc); }
}  // namespace vstext
