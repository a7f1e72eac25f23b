/*
 * direct_proc.h - an instance for calling internal routines directly.
 *
 * DirectProc allocates a TextProc through VwAllocProc, zeroes its save area
 * (as if freshly opened, without an input), sets the file-type id and the
 * double-byte set, and installs a RecordingHost.  MakeLine builds the
 * LineRecord the line scanner would deliver for some bytes.  Used by the tests
 * that drive the line senders, the mail header display and the block markers
 * without a stream.
 */
#ifndef VS_TEXT_TESTS_DIRECT_PROC_H
#define VS_TEXT_TESTS_DIRECT_PROC_H

#include <cstdint>
#include <cstring>
#include <string>

#include "frame/textproc.h"
#include "recording_host.h"

namespace vstest {

class DirectProc {
public:
    explicit DirectProc(uint16_t fileId = VW_TYPE_ANSI_8BIT, uint16_t dbcsFileId = 0)
        : proc(VwAllocProc()) {
        std::memset(&proc->save, 0, sizeof proc->save);
        proc->save.blockReserved = vs_text::kNoBlock;
        proc->save.blockLinePos = vs_text::kNoBlock;
        proc->save.scan.encoding = vs_text::ENC_NONE;
        proc->save.dbcsFileId = dbcsFileId;
        proc->fileId = fileId;
        proc->charStream = nullptr;
        proc->fileName = nullptr;
        host.Install(proc);
    }
    ~DirectProc() { VwFreeProc(proc); }
    DirectProc(const DirectProc &) = delete;
    DirectProc &operator=(const DirectProc &) = delete;

    vs_text::TextSave &save() { return proc->save; }
    ScanState &scan() { return proc->save.scan; }

    RecordingHost host;
    TextProc *proc;
};

// The line the scanner delivers for bytes (at most the capacity of text less
// the two zero bytes that follow them).
inline LineRecord MakeLine(const std::string &bytes, uint32_t pos = 0) {
    LineRecord line{};
    const size_t n = bytes.size() < vs_text::kMaxTextBytes ? bytes.size()
                                                              : vs_text::kMaxTextBytes;
    std::memcpy(line.text, bytes.data(), n);
    line.len = static_cast<uint16_t>(n);
    line.pos = pos;
    return line;
}

}  // namespace vstest

#endif
