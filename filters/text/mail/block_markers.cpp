// Placeholder until this subsystem lands.
#include "mail/mail.h"

namespace vstext {
void StartUueBlock(const LineRecord *, TextProc *) {}
void EndUueBlock(TextProc *) {}
void GetUueFilename(char *name, const LineRecord *) { name[0] = 0; }
}  // namespace vstext
