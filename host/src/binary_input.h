/*
 * binary_input.h - telling binary data from text by a file's first bytes,
 * so that an executable, an image or an archive is not passed off as text.
 * Private to the host kit.
 *
 * A file is binary data when it starts with the signature of a common
 * binary format (ELF, PNG, JPEG, GIF, ZIP, PDF, gzip, and a few other
 * archives and containers), or when its bytes are not text in any reading
 * the kit has:
 *   - NUL bytes, unless the file is UTF-16 (by its byte-order mark, or as
 *     the detector finds UTF-16 without one), whose code units are judged
 *     instead;
 *   - a large share of bytes that are no character in any reading: the C0
 *     controls but white space, ESC (escape sequences, ISO-2022) and SUB
 *     (the end of DOS files), and but the tab and line ends of EBCDIC.
 * Bytes above 0x7F are characters in some 8-bit set, so they never count.
 * A text that merely holds a few control bytes (a form feed, a stray
 * backspace, colour escapes) stays text.
 */
#ifndef VS_TEXT_HOSTKIT_BINARY_INPUT_H
#define VS_TEXT_HOSTKIT_BINARY_INPUT_H

#include <string>
#include <string_view>

#include "vs_text/hostkit/detect.h"

namespace vs_text::hostkit::detail {

struct BinaryJudgement {
    bool binary = false;
    // Why, for "binary data (...)": "ELF executable", "NUL bytes (31% of
    // the first 65536 bytes)", ...; "" for text.
    std::string reason;
};

// Judges a file by its first bytes (as detection reads them, up to
// kDetectionHeadSize); wholeFile tells that nothing follows them.
// detected: what detection found in the same bytes, when it is known
// (detection itself judges so; null: detection is asked).
BinaryJudgement JudgeBinary(std::string_view head, bool wholeFile, const Detection *detected = nullptr);

}  // namespace vs_text::hostkit::detail

#endif
