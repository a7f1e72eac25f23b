// Placeholder until this subsystem lands.
#include "substream/decoders.h"

namespace vstext {
// Every comparison yields -1, even for equal strings, and the decoders leave the line's text,
// length and flags unchanged.
int16_t strcmpn(const char *, const char *, uint16_t) { return -1; }
int DecodeLine(LineRecord *, const ScanState *) { return 0; }
int DecodeMimeLine(LineRecord *, const ScanState *) { return 0; }
void DecodeBase64(LineRecord *, const ScanState *) {}
void DecodeQuoted(LineRecord *) {}
}  // namespace vstext
