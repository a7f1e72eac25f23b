/*
 * begin_line.cpp - GetUueFilename: the file name a begin line carries.
 *
 * A begin line is "begin", the file mode and the name, separated by single
 * spaces.  The name is cut to the buffer; a line too short to carry one
 * gives an empty name.
 */
#include <algorithm>
#include <cstring>

#include "scan/begin_line.h"

namespace vs_text {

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

}  // namespace

void GetUueFilename(char *name, const LineRecord *line) {
    name[0] = 0;
    const size_t len = LineTextLength(line);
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

}  // namespace vs_text
