// Placeholder until this subsystem lands.
#include "mail/mail.h"

namespace vstext {
void CheckUsenetHeader(const LineRecord *, TextProc *) {}
}  // namespace vstext
