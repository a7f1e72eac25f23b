/*
 * workload.cpp - a whole host's use of one document.
 */
#include "workload.h"

#include <memory>
#include <stdexcept>

#include "session.h"
#include "substream_client.h"

namespace vstest {

namespace {

// Bounds of the work: far beyond what any document of that size gives.
size_t ReadLimit(size_t bytes) { return 2 * bytes + 16; }
// An empty document still gets 16 * 64 = 1024 calls, and one of 100 bytes gets 2624.
size_t CallLimit(size_t bytes) { return 16 * (bytes + 64); }

// The parts count as well as the host file, or a small host file with large parts would get bounds
// too tight for its work.
size_t AllBytes(const Document &doc) {
    size_t n = doc.bytes.size();
    for (const auto &part : doc.parts) n += part.second.size();
    return n;
}

// Reads until a read reports the end of input; false on a hang.
bool ReadToEndOfInput(Session &s, size_t limit, std::vector<std::vector<uint8_t>> *saves) {
    // The overrun is tested before the end, so a read that passed the call limit counts as a hang
    // even if it also reported the end. The save comes before the end test, so the state after the
    // last read is in the list too.
    for (size_t reads = 0; reads < limit; ++reads) {
        s.Read();
        if (s.host.overrun) return false;
        if (saves != nullptr) saves->push_back(s.Save());
        if (s.lastReadEnded) return true;
    }
    return false;
}

// The length, then a 32-bit FNV-1a hash whose product wraps; this keeps the transcript short.
// Empty input gives 0:2166136261.
std::string Digest(const std::string &bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return std::to_string(bytes.size()) + ":" + std::to_string(h);
}

void ReadSubStream(Session &s, const BlockMarker &marker, size_t limit, WorkloadResult *r) {
    SubStream stream(s.proc, marker.position, marker.flags);
    if (!stream.ok()) {
        r->transcript += " [no sub-stream]";
        // The empty entry keeps decoded in step with the markers, index for index.
        r->decoded.emplace_back();
        return;
    }
    ++r->subStreamsOpened;
    bool overran = false;
    const std::string bytes = ReadToEnd(stream, 1000, limit, &overran);
    r->overran = r->overran || overran;
    std::string again;
    const int32_t seekStart = stream.Seek(0, 0);
    stream.Read(100, &again);
    const int32_t seekEnd = stream.Seek(2, 0);
    stream.Read(100, &again);
    // An offset equal to the size is already outside: ten bytes have offsets 0 to 9, and 10 must
    // be refused.
    const int32_t seekPast = stream.Seek(0, static_cast<int32_t>(bytes.size()));
    if (seekPast != VW_UUE_NO_INPUT) r->seekOutsideRefused = false;
    char name[VW_UUE_NAME_SIZE] = {};
    stream.Info(VW_UUE_INFO_FULL_NAME, name);
    r->transcript += " [" + std::string(name) + " " + Digest(bytes) + " " + std::to_string(seekStart) +
                     "/" + std::to_string(seekEnd) + "/" + std::to_string(seekPast) + " " + Digest(again) +
                     "]";
    r->decoded.push_back(bytes);
}

}  // namespace

WorkloadResult RunWorkload(MemoryFolder &folder, const Document &doc, const WorkloadOptions &options) {
    WorkloadResult r;
    const size_t bytes = AllBytes(doc);
    SessionOptions so;
    so.policy = BreakPolicy::AlwaysOne;
    so.maxRead = options.maxRead;
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(folder, doc.name, doc.fileId, so);
    } catch (const std::runtime_error &) {
        return r;  // no instance: VwAllocProc gave null
    }
    Session &s = *session;
    r.allocated = true;
    r.openResult = s.openResult;
    s.host.callLimit = CallLimit(bytes);

    std::vector<std::vector<uint8_t>> saves;
    r.ended = ReadToEndOfInput(s, ReadLimit(bytes), &saves);
    r.overran = !r.ended;
    // A copy, because the host's own list is cleared before the resumed read, and the markers are
    // still walked while sub-streams run.
    const std::vector<Call> mainCalls = s.host.calls;
    r.mainCalls = RecordingHost::Render(mainCalls);
    r.transcript = r.mainCalls;

    const std::vector<BlockMarker> markers = MarkersOf(mainCalls);
    r.markers = markers.size();
    if (options.subStreams) {
        for (const BlockMarker &m : markers) ReadSubStream(s, m, 2 * bytes + 4096, &r);
    }
    // Counted before the list is cleared, so bail-outs of the resumed read are not in this number.
    for (const Call &c : s.host.calls)
        if (c.routine == VW_OUT_BAIL_OUT) ++r.bailOuts;
    if (options.resume && !saves.empty()) {
        s.host.Clear();
        // The middle save: of five saves index 2, of a single one index 0.
        s.Restore(saves[saves.size() / 2]);
        r.resumedToEnd = ReadToEndOfInput(s, ReadLimit(bytes), nullptr);
        r.overran = r.overran || !r.resumedToEnd;
        r.resumedCalls = s.host.Render();
        r.transcript += " || " + r.resumedCalls;
    }
    r.userMismatches = s.host.userMismatches;
    // The session must be gone before the folder is asked what is still open. The reference s
    // dangles from here on, so whatever is needed from the host is taken above.
    session.reset();
    r.hostFileClosed = false;
    for (const auto &object : folder.objects())
        if (!object->siblingOpened && object->closed) r.hostFileClosed = true;
    r.partFilesLeftOpen = folder.OpenObjects();
    return r;
}

}  // namespace vstest
