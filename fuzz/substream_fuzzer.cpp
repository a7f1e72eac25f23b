/*
 * substream_fuzzer.cpp - every encoded block a file reports, opened as a
 * sub-stream and read every way a host can.
 *
 * Input (harness/input_layouts.h): the file type (one read line by line,
 * where blocks are found), the host file's name (which decides the part
 * files' names), whether a FilterInfo is passed and the break schedule, a
 * seed, then the host file and its part files.  The main stream is read through with saved points.  Every marker it
 * reported is opened with VwDoSpecial and read sequentially; a second stream
 * over the same block must agree under random seeks, reads and tells, while
 * the first one is driven in turns; the information ids must answer as
 * documented.  One more stream is opened at a position and with a flags word
 * no marker gave, which must hold together all the same.  Afterwards every
 * part file opened must be closed again, and the main stream, restored to a
 * saved point, must read on exactly as before.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "input_layouts.h"
#include "stream_run.h"
#include "substream_check.h"
#include "substream_client.h"

namespace {

using vsfuzz::Require;
using vsfuzz::Rng;
using vstest::SubStream;

constexpr size_t kMaxParts = 5;
constexpr size_t kMaxMarkers = 6;
constexpr size_t kRandomOps = 48;

// A flags word no marker need have given: MIME states from plain text to a
// closed multipart message, any encoding.
uint32_t AnyFlags(Rng &rng) {
    constexpr uint16_t kStates[] = {0, 0x0100, 0x0300, 0x4300, 0x1300, 0x8300};
    const uint16_t state = rng.OneIn(4) ? static_cast<uint16_t>(rng.Next())
                                        : kStates[rng.Below(sizeof kStates / sizeof kStates[0])];
    const uint16_t encoding = rng.OneIn(4) ? static_cast<uint16_t>(rng.Next())
                                           : static_cast<uint16_t>(1 + rng.Below(8));
    return (static_cast<uint32_t>(state) << 16) | encoding;
}

void CheckBlock(TextProc *proc, const vstest::BlockMarker &marker, Rng &rng, size_t budget) {
    SubStream first(proc, marker.position, marker.flags);
    Require(first.ok(), "VwDoSpecial stored no stream with memory to spare");
    const std::string data = vsfuzz::ReadSequentially(first, rng, budget);
    const std::string name = vsfuzz::CheckInfo(first, rng);
    SubStream second(proc, marker.position, marker.flags);
    Require(second.ok(), "VwDoSpecial stored no stream with memory to spare");
    vsfuzz::CheckRandomAccess(second, first, data, rng, kRandomOps);
    Require(vsfuzz::CheckInfo(second, rng) == name, "two streams of one block give different names");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (vstest::DoSpecialEntry() == nullptr) return 0;
    vsfuzz::FuzzInput in(data, size);
    const int32_t fileId = vsfuzz::kLineTypes[in.Byte() % vsfuzz::kLineTypeCount];
    const vsfuzz::Naming &naming = vsfuzz::kNamings[in.Byte() % vsfuzz::kNamingCount];
    const uint8_t options = in.Byte();
    const uint8_t seed = in.Byte();
    const std::string rest = in.Rest();
    const auto files = vsfuzz::SplitParts(rest, vsfuzz::kPartSeparator, naming.parts ? kMaxParts : 1);

    vstest::MemoryFolder folder;
    folder.Add(naming.host, files[0]);
    for (size_t i = 1; i < files.size(); ++i) folder.Add(vsfuzz::PartName(naming, i - 1), files[i]);

    vstest::SessionOptions session;
    session.withInfo = (options & vsfuzz::kNoFilterInfo) == 0;
    const auto schedule = vsfuzz::BreakSchedule::From(static_cast<uint8_t>(options >> 1), seed, seed);
    vsfuzz::StreamRun run(folder, naming.host, fileId, session, schedule, files[0].size());
    const vsfuzz::ReadPass pass = run.ReadThrough(0);

    Rng rng(seed);
    const size_t budget = vsfuzz::DecodedBudget(rest.size());
    const auto markers = vstest::MarkersOf(pass.calls);
    for (size_t i = 0; i < markers.size() && i < kMaxMarkers; ++i)
        CheckBlock(run.session.proc, markers[i], rng, budget);
    const uint32_t anywhere = rng.Below(static_cast<uint32_t>(files[0].size() + 3));
    CheckBlock(run.session.proc, {anywhere, AnyFlags(rng)}, rng, budget);

    Require(folder.OpenObjects() == 0, "a part file opened by a sub-stream was left open");
    Require(!run.session.io->closed, "the filter closed the host's own file");
    if (!pass.points.empty()) run.CheckResumeAt(pass, rng.Below(static_cast<uint32_t>(pass.points.size())));
    return 0;
}
