/*
 * detect_sample.h - the bytes of a file that detection judges: the runs of
 * text around its 8-bit bytes and escapes, wherever in the file they are.
 *
 * A file that starts with pages of English and goes on in Greek carries its
 * answer past its head.  The runs are taken from the head first, then from
 * the file after it, read on up to kSequentialScan, then from at most
 * kWindows windows spread over the rest (the last one at the file's end),
 * until kSampleSize bytes of runs are found: a file of any size costs at most
 * kSequentialScan + kWindows * kWindowSize bytes read.  A run is the line
 * around such a byte, at most kLongestRun bytes of it; it starts at the
 * line's start or after a byte below 0x40 and ends at the line's end or after
 * such a byte, which no double-byte set and no UTF-8 sequence uses as the
 * second byte of a character: a run never starts or ends inside one.  Each
 * run ends with a line end of its own.
 */
#ifndef VS_TEXT_HOSTKIT_DETECT_SAMPLE_H
#define VS_TEXT_HOSTKIT_DETECT_SAMPLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vs_text/hostkit/file_io.h"

namespace vs_text::hostkit::detail {

constexpr size_t kSampleSize = 4 * 1024;
constexpr size_t kLongestRun = 512;
constexpr uint64_t kSequentialScan = 1024 * 1024;
constexpr size_t kWindows = 16;
constexpr size_t kWindowSize = 16 * 1024;

struct DetectionSample {
    std::string runs;              // the runs, in file order, each ending in a line end
    std::string beyondHead;        // the same, of the runs found after the head
    uint64_t firstAt = UINT64_MAX; // where in the file the first 8-bit byte or escape is; UINT64_MAX for none
};

// Adds the runs of text (which starts at offset at of the file; atLineStart:
// a line starts there; endsFile: nothing follows) until sample.runs holds
// kSampleSize bytes.  Returns false when it is full.
bool AddRuns(std::string_view text, uint64_t at, bool atLineStart, bool endsFile, DetectionSample &sample,
             bool beyondHead);

// The runs of the head (the file's first bytes) and, when the head does not
// fill the sample and the file goes on, of the rest of the file.
DetectionSample SampleFile(const FileIo &file, std::string_view head);

}  // namespace vs_text::hostkit::detail

#endif
