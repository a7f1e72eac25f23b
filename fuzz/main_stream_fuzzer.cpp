/*
 * main_stream_fuzzer.cpp - the main stream under any file, with the resume
 * oracle.
 *
 * Input (harness/input_layouts.h): the file type (the 36 types and 1999),
 * whether a FilterInfo is passed, the break schedule and the host's read
 * size, a seed, then the file.  The file is read through to the end of input and one read beyond, keeping
 * a saved point before every read; then a few saved points, chosen at random
 * and in any order, are restored and read on, and each must give exactly the
 * calls of the uninterrupted read from that point.  Every read must hold
 * together (harness/stream_run.h), and the calls, less the mode call that
 * begins each read, must not depend on where the reads end: a read of the
 * file that answers no break but those of type 2 gives the same.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "input_layouts.h"
#include "stream_run.h"

namespace {

constexpr size_t kRestores = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vsfuzz::FuzzInput in(data, size);
    const int32_t fileId = vsfuzz::kFileTypes[in.Byte() % vsfuzz::kFileTypeCount];
    const uint8_t options = in.Byte();
    const uint8_t param = in.Byte();
    const uint8_t seed = in.Byte();
    const std::string file = in.Rest();

    vstest::SessionOptions session;
    session.withInfo = (options & vsfuzz::kNoFilterInfo) == 0;
    session.maxRead = vsfuzz::kReadSizes[(options >> 3) & 7];
    vstest::MemoryFolder folder;
    folder.Add(session.fileName, file);
    const auto schedule = vsfuzz::BreakSchedule::From(static_cast<uint8_t>(options >> 1), param, seed);

    vsfuzz::StreamRun run(folder, session.fileName, fileId, session, schedule, file.size());
    vsfuzz::Require(run.session.openResult == 0, "the open failed with memory to spare");
    const vsfuzz::ReadPass pass = run.ReadThrough(1);
    vsfuzz::CheckReadShapes(pass);

    // The same file read with no break answered but those of type 2: the
    // host is sent the same, only the reads end elsewhere.
    if (schedule.kind != vsfuzz::BreakSchedule::kOnlyEndOfInput) {
        vsfuzz::BreakSchedule whole;
        whole.kind = vsfuzz::BreakSchedule::kOnlyEndOfInput;
        vsfuzz::StreamRun one(folder, session.fileName, fileId, session, whole, file.size());
        const vsfuzz::ReadPass onePass = one.ReadThrough(1);
        vsfuzz::CheckReadShapes(onePass);
        const auto want = vsfuzz::ContentOf(onePass);
        const auto got = vsfuzz::ContentOf(pass);
        if (got != want)
            vsfuzz::Fail("chunked reads send other calls than one read: " + vsfuzz::DescribeMismatch(want, got));
    }

    vsfuzz::Rng rng(seed);
    for (size_t i = 0; i < kRestores && !pass.points.empty(); ++i)
        run.CheckResumeAt(pass, rng.Below(static_cast<uint32_t>(pass.points.size())));
    return 0;
}
