/*
 * stream_run.cpp - uninterrupted and resumed reads of a main stream.
 */
#include "stream_run.h"

#include <algorithm>

#include "fuzz_input.h"

namespace vsfuzz {

using vstest::BreakPolicy;
using vstest::Call;
using vstest::RecordingHost;

// Uses nothing but its arguments and the fixed settings, so CheckResumeAt replays old answers just
// by setting breakIndex_ back. The type test comes before the kinds, so even kOnlyEndOfInput
// answers 1 there.
int32_t BreakSchedule::Answer(size_t breakIndex, uint32_t type) const {
    if (type == VW_BREAK_END_OF_INPUT) return 1;
    switch (kind) {
        case kEveryBreak: return 1;
        case kOnlyEndOfInput: return 0;
        // With param 3, the breaks of index 2, 5 and 8 are answered 1. The remainder needs a param
        // above 0.
        case kEveryNth: return (breakIndex + 1) % param == 0 ? 1 : 0;
        // Param 4 answers 1 for the remainders 0 to 3; 0 answers 1 to none, 16 takes in every
        // remainder from 0 to 15.
        case kRandom: return Mix(seed, breakIndex) % 16 < param ? 1 : 0;
    }
    return 1;
}

BreakSchedule BreakSchedule::From(uint8_t kindByte, uint8_t paramByte, uint64_t seed) {
    BreakSchedule s;
    s.kind = static_cast<Kind>(kindByte % 4);
    // The 1 added for kEveryNth keeps the divisor in Answer from being zero: a byte of 9 gives 1 +
    // 2 = 3, and the range is 1 to 7. The other kinds get 0 to 16, of which kRandom uses both
    // extremes.
    s.param = s.kind == kEveryNth ? 1u + paramByte % 7 : paramByte % 17;
    s.seed = seed;
    return s;
}

// Every byte gives at most a few calls (a character, a mail header value sent
// twice, a break per line end, a marker per begin line); each read adds its
// mode call.  Far more than that is a loop.
size_t CallBudget(size_t size) { return 16 * (size + 64); }
// Every read that does not end the input ends after a line end or a cut
// line, which consumes at least one byte.
size_t ReadBudget(size_t size) { return 2 * size + 16; }

StreamRun::StreamRun(vstest::MemoryFolder &folder, const std::string &name, int32_t fileId,
                     const vstest::SessionOptions &options, BreakSchedule schedule,
                     size_t inputSize)
    : session(folder, name, fileId, options), schedule_(schedule), inputSize_(inputSize) {
    RecordingHost &host = session.host;
    host.policy = BreakPolicy::Callback;
    // The callback holds this object's address, so the StreamRun must stay where it was built
    // while the host can call it. The index runs on across reads; the first break gets 0.
    host.answer = [this](uint32_t type) { return schedule_.Answer(breakIndex_++, type); };
    host.callLimit = CallBudget(inputSize);
}

// Both the uninterrupted and the resumed reads pass through here, so each is held to the call
// limit and to the right user values. ContentOf relies on this when it clears those values.
void StreamRun::Read() {
    session.Read();
    Require(!session.host.overrun, "hang: the read made more calls than the input can give");
    Require(session.host.userMismatches == 0, "an output call came with the wrong user values");
}

ReadPass StreamRun::ReadThrough(size_t extraReads) {
    ReadPass pass;
    session.host.Clear();
    size_t afterEnd = 0;
    for (;;) {
        // The point is taken before the end test, so each read has its point and one is left over.
        // The host was cleared above, so callsBefore is also an index into pass.calls.
        pass.points.push_back({session.host.calls.size(), breakIndex_, session.Save()});
        // afterEnd counts only once the end is seen. With extraReads 2 the test fails at 0 and 1
        // and stops at 2, after two more reads; with 0 it stops at once.
        if (pass.ended && afterEnd++ == extraReads) break;
        // The extra reads count against the same budget, which is 16 for an empty input.
        Require(pass.reads < ReadBudget(inputSize_),
                "hang: no read reported the end of input after more reads than the input has bytes");
        Read();
        ++pass.reads;
        // Once set, this stays set, whatever the extra reads report.
        pass.ended = pass.ended || session.lastReadEnded;
    }
    pass.points.pop_back();  // nothing follows the last point
    pass.calls = session.host.calls;
    return pass;
}

// k must be below pass.points.size(), and the pass must come from this run, whose session and
// schedule are used again.
void StreamRun::CheckResumeAt(const ReadPass &pass, size_t k) {
    const SavedPoint &point = pass.points[k];
    session.host.Clear();
    breakIndex_ = point.breaksBefore;
    Require(session.Restore(point.save) == 0, "VwStreamSeek failed on an object that cannot fail");
    // Repeats a fixed number of reads instead of stopping at the end of input, so the extra reads
    // are compared too: of 5 reads, k = 3 repeats reads 3 and 4.
    for (size_t r = k; r < pass.reads; ++r) Read();
    const std::vector<Call> want(pass.calls.begin() + static_cast<long>(point.callsBefore),
                                 pass.calls.end());
    if (session.host.calls != want) {
        Fail("resume at read " + std::to_string(k) + " of " + std::to_string(pass.reads) +
             " differs: " + DescribeMismatch(want, session.host.calls));
    }
}

// Drops the first call of each read by its place, without looking at what it is; CheckReadShapes
// is what proves it to be the mode call. With callsBefore at 0, 4 and 9, calls 0, 4 and 9 are left
// out.
std::vector<Call> ContentOf(const ReadPass &pass) {
    std::vector<Call> content;
    size_t point = 0;
    for (size_t i = 0; i < pass.calls.size(); ++i) {
        while (point < pass.points.size() && pass.points[point].callsBefore < i) ++point;
        const bool readStart = point < pass.points.size() && pass.points[point].callsBefore == i;
        if (readStart) continue;
        content.push_back(pass.calls[i]);
        content.back().user1 = content.back().user2 = 0;  // checked as they came
    }
    return content;
}

namespace {

bool IsCall(const Call &c, int routine, uint32_t a0, uint32_t a1) {
    return c.routine == routine && c.args[0] == a0 && c.args[1] == a1;
}

void CheckOneRead(const std::vector<Call> &calls, size_t from, size_t to, bool afterEnd, size_t read) {
    const std::string which = "read " + std::to_string(read);
    // An empty read fails on from < to before calls[from] is looked at.
    Require(from < to && IsCall(calls[from], VW_OUT_SET_MODE, 1, 0), which + " does not begin with OutSetMode (1, 0)");
    if (afterEnd) {
        Require(to - from == 2 && IsCall(calls[from + 1], VW_OUT_BREAK, VW_BREAK_END_OF_INPUT, 0),
                which + ", after the end of input, sends more than its break of type 2");
    }
    // A stack of the tags still open. An end must match the innermost one in its first two
    // arguments, so begin A, begin B, end A fails at that end.
    std::vector<const Call *> open;
    for (size_t i = from; i < to; ++i) {
        const Call &c = calls[i];
        if (c.routine == VW_OUT_TAG_BEGIN) open.push_back(&c);
        if (c.routine != VW_OUT_TAG_END) continue;
        Require(!open.empty() && open.back()->args[0] == c.args[0] && open.back()->args[1] == c.args[1],
                which + " ends a tag it did not begin");
        open.pop_back();
    }
    Require(open.empty(), which + " leaves a tag open");
}

}  // namespace

void CheckReadShapes(const ReadPass &pass) {
    bool ended = false;
    for (size_t r = 0; r < pass.reads; ++r) {
        const size_t from = pass.points[r].callsBefore;
        // The last read has no point after it, so its calls run to the end of the pass.
        const size_t to = r + 1 < pass.points.size() ? pass.points[r + 1].callsBefore : pass.calls.size();
        // The flag is updated after this check, so the read that first reports the end may still
        // carry content; the two-call rule holds from the next read on.
        CheckOneRead(pass.calls, from, to, ended, r);
        for (size_t i = from; i < to; ++i)
            ended = ended || IsCall(pass.calls[i], VW_OUT_BREAK, VW_BREAK_END_OF_INPUT, 0);
    }
}

std::string DescribeMismatch(const std::vector<Call> &want, const std::vector<Call> &got) {
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    // Shows up to 8 calls before the difference and 24 from it on: at 20, calls 12 to 43. When one
    // sequence is a prefix of the other, at is the shorter length, so the start of the window
    // still lies within both.
    auto window = [at](const std::vector<Call> &calls) {
        const size_t from = at > 8 ? at - 8 : 0;
        const size_t to = std::min(calls.size(), at + 24);
        return RecordingHost::Render(
            std::vector<Call>(calls.begin() + static_cast<long>(from), calls.begin() + static_cast<long>(to)),
            true);
    };
    return "first difference at call " + std::to_string(at) + " (expected " +
           std::to_string(want.size()) + " calls, got " + std::to_string(got.size()) +
           ")\n  expected: " + window(want) + "\n  got:      " + window(got);
}

}  // namespace vsfuzz
