/*
 * block_markers.cpp - entering and leaving encoded data, and the marker.
 *
 * No line of an encoded block is shown.  In its place StartUueBlock sends one
 * marker: the encoded file's name inside a tagged run, preceded by the
 * OutControl report of where the block begins and how it is encoded, which
 * the host hands back to VwDoSpecial to open the block as a sub-stream.
 * EndUueBlock leaves the data again.  These two are the only ways into and
 * out of encoded data in the main stream; the state they change is the
 * ScanState and the block fields of TextSave.  GetUueFilename takes the name
 * from a begin line, here and for the sub-stream open.
 */
#include <algorithm>
#include <cstring>

#include "frame/output.h"
#include "mail/mail.h"
#include "readers/readers.h"

namespace vstext {

namespace {

constexpr size_t kMaxNameChars = kNameBufferSize - 1;
// A begin line needs more than "begin " to carry a name.
constexpr size_t kShortestNamedLine = 6;

// Copies at most kMaxNameChars bytes of [from, to) and terminates the name.
void StoreName(char *name, const uint8_t *from, const uint8_t *to) {
    const size_t n = std::min<size_t>(static_cast<size_t>(to - from), kMaxNameChars);
    std::memcpy(name, from, n);
    name[n] = 0;
}

// The name a MIME part gave its file: its text up to the zero, within the field.
void StoreMimeName(char *name, const MimeText &mimeName) {
    size_t n = 0;
    while (n < kMimeTextMax && mimeName.text[n] != 0) ++n;
    std::memcpy(name, mimeName.text, n);
    name[n] = 0;
}

uint32_t FlagsWord(const ScanState &scan) {
    return (static_cast<uint32_t>(scan.mimeState) << 16) | scan.encoding;
}

}  // namespace

void GetUueFilename(char *name, const LineRecord *line) {
    name[0] = 0;
    const size_t len = std::min<size_t>(line->len, kLineTextSize);
    if (len < kShortestNamedLine) return;
    const uint8_t *text = line->text;
    const uint8_t *end = text + len;
    // Fields are separated by single spaces: "begin", the mode, the name.
    const uint8_t *fieldStart[3] = {text, nullptr, nullptr};
    const uint8_t *fieldEnd[3] = {end, end, end};
    int fields = 1;
    for (const uint8_t *p = text; p < end; ++p) {
        if (*p != ' ') continue;
        fieldEnd[fields - 1] = p;
        if (fields == 3) break;
        fieldStart[fields++] = p + 1;
    }
    if (fields < 2) return;
    const int nameField = fields >= 3 ? 2 : 1;
    StoreName(name, fieldStart[nameField], fieldEnd[nameField]);
}

void StartUueBlock(const LineRecord *line, TextProc *proc) {
    TextSave &save = proc->save;
    ScanState &scan = save.scan;
    scan.scanFlags |= SCAN_IN_DATA;

    char name[kNameBufferSize];
    if (scan.mimeState & MIME_PART) {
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

}  // namespace vstext
