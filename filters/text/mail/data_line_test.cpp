// Placeholder until this subsystem lands.
#include "mail/mail.h"

namespace vstext {
uint16_t ValidUueData(const LineRecord *, const ScanState *) { return 0; }
uint16_t CalcCodedLen(uint16_t, uint16_t) { return 0; }
int ValidateData(const LineRecord *, const uint8_t *) { return 0; }
}  // namespace vstext
