/*
 * mail_lines.h - what the read loop does with mail header lines and with
 * the lines that open and close encoded blocks.
 *
 * The mail header display repeats the first From, Subject and Date values in
 * tagged runs; the block markers stand in for the hidden lines of an encoded
 * block.  Both send output and are called only by the read loop.
 */
#ifndef VS_TEXT_MAIL_LINES_H
#define VS_TEXT_MAIL_LINES_H

#include "frame/textproc.h"
#include "scan/lines.h"

namespace vs_text {

/* Mail header display */
void CheckUsenetHeader(const LineRecord *line, TextProc *proc);

/* Encoded-block markers */
void StartUueBlock(const LineRecord *line, TextProc *proc);
void EndUueBlock(TextProc *proc);

}  // namespace vs_text

#endif
