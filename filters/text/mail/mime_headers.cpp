// Placeholder until this subsystem lands.
#include "mail/mail.h"

namespace vstext {
void LookForMimeHeaders(LineRecord *, ScanState *) {}
void CheckQuotedData(LineRecord *, ScanState *) {}
// Reports no match for every input and leaves indexOut unwritten, so a caller must test the result
// before reading it.
int16_t msubstr(const char *, uint16_t, const char *, uint16_t, uint16_t *) { return -1; }
void mtolower(const char *, char *dst) { dst[0] = 0; }
void mtolowern(const char *, char *dst, uint16_t) { dst[0] = 0; }
}  // namespace vstext
