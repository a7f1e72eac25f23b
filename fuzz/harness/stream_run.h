/*
 * stream_run.h - one main stream read as a host reads it, with the oracles
 * that a saved point must honour.
 *
 * A StreamRun opens a file through a vstest::Session and answers breaks by a
 * BreakSchedule: the answer to the i-th break of the stream depends on i
 * alone (and a break of type 2 is always answered 1, as a host must), so a
 * read resumed from a saved point meets the same answers as the
 * uninterrupted read did there.  ReadThrough makes the uninterrupted read,
 * keeping the position and a copy of the save area before every read;
 * ResumeAt restores one of those copies and makes the reads that followed it.
 * The calls must be the same.  Both bound their work: a read that is still
 * going after a generous multiple of the input's size in calls or reads is a
 * hang.
 */
#ifndef VS_TEXT_FUZZ_STREAM_RUN_H
#define VS_TEXT_FUZZ_STREAM_RUN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memory_io.h"
#include "recording_host.h"
#include "session.h"

namespace vsfuzz {

struct BreakSchedule {
    enum Kind : uint8_t { kEveryBreak, kOnlyEndOfInput, kEveryNth, kRandom };
    Kind kind = kEveryBreak;
    uint32_t param = 1;  // kEveryNth: n; kRandom: chance of 1 in 16ths
    uint64_t seed = 0;
    int32_t Answer(size_t breakIndex, uint32_t type) const;
    // Settings from two bytes of a fuzz input.
    static BreakSchedule From(uint8_t kindByte, uint8_t paramByte, uint64_t seed);
};

// A saved point: where the reads stood before read `read`.
struct SavedPoint {
    size_t callsBefore = 0;   // calls made by the reads before it
    size_t breaksBefore = 0;  // breaks answered before it
    std::vector<uint8_t> save;
};

struct ReadPass {
    std::vector<vstest::Call> calls;  // every call of every read, in order
    std::vector<SavedPoint> points;   // points[k]: before read k
    size_t reads = 0;
    bool ended = false;  // a read reported the end of input
};

// Work bounds for an input of `size` bytes.
size_t CallBudget(size_t size);
size_t ReadBudget(size_t size);

class StreamRun {
public:
    StreamRun(vstest::MemoryFolder &folder, const std::string &name, int32_t fileId,
              const vstest::SessionOptions &options, BreakSchedule schedule, size_t inputSize);

    // Reads until a read reports the end of input, then `extraReads` more.
    // Fails the oracle on a hang.
    ReadPass ReadThrough(size_t extraReads);
    // Restores pass.points[k] and makes the reads that followed it; fails the
    // oracle unless the calls equal those of the pass from that point.
    void CheckResumeAt(const ReadPass &pass, size_t k);

    vstest::Session session;

private:
    void Read();
    BreakSchedule schedule_;
    size_t breakIndex_ = 0;
    size_t inputSize_;
};

// The calls of a pass without the OutSetMode (1, 0) that begins every read:
// what the host is sent, whatever its answers to the breaks.
std::vector<vstest::Call> ContentOf(const ReadPass &pass);

// Fails the oracle unless the calls of every read hold together: each read
// begins with OutSetMode (1, 0), tags begin and end within one read and do
// not cross, and a read after the end of input sends only its break of
// type 2.
void CheckReadShapes(const ReadPass &pass);

// A readable account of where two call sequences part.
std::string DescribeMismatch(const std::vector<vstest::Call> &want,
                             const std::vector<vstest::Call> &got);

}  // namespace vsfuzz

#endif
