/*
 * begin_line.h - the file name a begin line gives its encoded block.
 *
 * The block marker of the main stream and the sub-stream open both name the
 * embedded file by it.
 */
#ifndef VS_TEXT_BEGIN_LINE_H
#define VS_TEXT_BEGIN_LINE_H

#include <cstddef>

#include "scan/lines.h"

namespace vs_text {

constexpr size_t kNameBufferSize = 256;
// The name field of a begin line ("begin", the mode, the name), or of a line
// with only two fields the second; empty when the line carries none.  name
// holds kNameBufferSize bytes and is always terminated.
void GetUueFilename(char *name, const LineRecord *line);

}  // namespace vs_text

#endif
