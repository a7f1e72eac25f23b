/*
 * block_markers.cpp - entering and leaving encoded data, and the marker.
 *
 * No line of an encoded block is shown.  In its place StartUueBlock sends one
 * marker: the encoded file's name inside a tagged run, preceded by the
 * OutControl report of where the block begins and how it is encoded, which
 * the host hands back to VwDoSpecial to open the block as a sub-stream.
 * EndUueBlock leaves the data again.  These two are the only ways into and
 * out of encoded data in the main stream; the state they change is the
 * ScanState and the block fields of TextSave.
 */
#include <cstring>

#include "frame/output.h"
#include "readers/mail_lines.h"
#include "readers/readers.h"
#include "scan/begin_line.h"

namespace vs_text {

namespace {

// The name a MIME part gave its file: its text up to the zero, within the field.
void StoreMimeName(char *name, const MimeText &mimeName) {
    size_t n = 0;
    while (n < kMimeTextMax && mimeName.text[n] != 0) ++n;
    std::memcpy(name, mimeName.text, n);
    name[n] = 0;
}

// The block's mimeState and encoding; a block in a quoted-printable body
// also says so, so that the sub-stream decodes its lines from that first.
uint32_t FlagsWord(const ScanState &scan) {
    uint16_t mimeState = scan.mimeState;
    if ((scan.scanFlags & SCAN_QUOTED) && IsLengthCoded(scan.encoding)) mimeState |= MIME_QUOTED_BODY;
    return (static_cast<uint32_t>(mimeState) << 16) | scan.encoding;
}

}  // namespace

void StartUueBlock(const LineRecord *line, TextProc *proc) {
    TextSave &save = proc->save;
    ScanState &scan = save.scan;
    scan.scanFlags |= SCAN_IN_DATA;

    char name[kNameBufferSize];
    if (InMimeData(&scan)) {
        StoreMimeName(name, scan.mimeName);
    } else {
        GetUueFilename(name, line);
    }

    uint32_t marker[3] = {0, 0, 0};
    OutGetValue(proc, &marker[1]);
    OutControl(proc, VW_CONTROL_BLOCK_START, VW_CONTROL_BLOCK_START_ARG, line->pos, FlagsWord(scan));
    OutControl(proc, VW_CONTROL_BLOCK_MARK, 0, 0, 0);
    OutTagBegin(proc, VW_TAG_ENCODED_FILE, save.blockTagId, marker);
    OutSetMode(proc, 0, 255);
    OutControl(proc, VW_CONTROL_NAME, 2, 1, 0);
    LineRecord nameLine;
    SetDataString(&nameLine, name);
    Put7BitLine(&nameLine, proc);
    OutControl(proc, VW_CONTROL_NAME, 2, 0, 0);
    OutSetMode(proc, 1, 0);
    OutTagEnd(proc, VW_TAG_ENCODED_FILE, save.blockTagId);
    save.blockTagId = static_cast<uint16_t>(save.blockTagId + 1);
}

void EndUueBlock(TextProc *proc) {
    TextSave &save = proc->save;
    save.blockReserved = kNoBlock;
    save.blockLinePos = kNoBlock;
    save.scan.scanFlags &= static_cast<uint16_t>(~(SCAN_IN_DATA | SCAN_TABLE_LOADED));
    save.scan.encoding = ENC_NONE;
}

}  // namespace vs_text
