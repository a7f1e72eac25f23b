/*
 * read_8bit_text.cpp - the reader of 8-bit and double-byte text.
 *
 * Every file type not read as UTF-16, EBCDIC, UTF-8 or 7-bit text comes
 * here: the single-byte 8-bit sets, the double-byte sets and mail text.
 * Lines go out through the 8-bit sender, and a double-byte pair cut at the
 * line limit is completed.  The loop is the one shared with the 7-bit reader
 * (line_reading.h); a Text Mail file also opens MIME header mode at its
 * Content-Type and Content-Transfer-Encoding lines, which the scanner learns
 * from SCAN_MAIL_FILE, set again at the start of every read.
 */
#include "readers/line_reading.h"
#include "readers/readers.h"

namespace vs_text {

int16_t Read8BitText(CharStream *, TextProc *proc) {
    if (proc->fileId == VW_TYPE_TEXT_MAIL) proc->save.scan.scanFlags |= SCAN_MAIL_FILE;
    return ReadLines(proc, LineReading{&Put8BitLine, true});
}

}  // namespace vs_text
