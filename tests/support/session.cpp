/*
 * session.cpp - a stream driven through the exported entry points.
 */
#include "session.h"

#include <stdexcept>

namespace vstest {

// Both constructors place the input in a folder and hand over to Open, which installs the
// recording host before opening the stream, so that calls made during the open are recorded too. A
// failed open does not throw; its result stays in openResult for the test to check. Reads then add
// to host.calls, and the destructor closes the stream before it frees the instance.
Session::Session(std::string bytes, int32_t fileId, SessionOptions options) : folder(&ownFolder) {
    ownFolder.Add(options.fileName, std::move(bytes));
    Open(ownFolder.Open(options.fileName), fileId, options);
}

Session::Session(MemoryFolder &in, const std::string &name, int32_t fileId,
                 SessionOptions options)
    : folder(&in) {
    options.fileName = name;
    Open(in.Open(name), fileId, options);
}

void Session::Open(MemoryIo &file, int32_t fileId, const SessionOptions &options) {
    io = &file;
    io->maxRead = options.maxRead;
    proc = VwAllocProc();
    if (proc == nullptr) throw std::runtime_error("VwAllocProc failed");
    host.policy = options.policy;
    host.Install(proc);
    openResult = VwStreamOpen(io->io(), fileId, options.fileName.c_str(),
                              options.withInfo ? &info : nullptr, proc);
    if (options.section) VwStreamSection(nullptr, proc);
}

Session::~Session() {
    Close();
    uint32_t handle = 0;
    VwLocalDown(3, &handle, proc);
    VwFreeProc(proc);
}

void Session::Close() {
    if (closed_) return;
    // Set first so that an explicit Close followed by the destructor closes the stream once.
    closed_ = true;
    VwStreamClose(nullptr, proc);
}

int16_t Session::Read() {
    const size_t before = host.calls.size();
    int16_t r = VwStreamRead(nullptr, proc);
    lastReadEnded = false;
    // Looks only at calls added by this read, so an end of input reported earlier does not count.
    for (size_t i = before; i < host.calls.size(); ++i)
        if (host.calls[i].routine == VW_OUT_BREAK && host.calls[i].args[0] == VW_BREAK_END_OF_INPUT)
            lastReadEnded = true;
    return r;
}

std::string Session::ReadAll(size_t maxReads) {
    const size_t before = host.calls.size();
    for (size_t i = 0; i < maxReads; ++i) {
        Read();
        if (lastReadEnded) break;
    }
    // Copies just the calls made since entry, leaving out those recorded by the open or by earlier
    // reads.
    std::vector<Call> tail(host.calls.begin() + static_cast<long>(before), host.calls.end());
    return RecordingHost::Render(tail);
}

size_t Session::SaveSize() {
    uint16_t size = 0;
    VwGetInfo(&size, VW_INFO_SAVE_SIZE, 0);
    return size;
}

std::vector<uint8_t> Session::Save() {
    VwStreamTell(nullptr, proc);
    std::vector<uint8_t> saved(SaveSize());
    VwGetData(saved.data(), proc);
    return saved;
}

int16_t Session::Restore(const std::vector<uint8_t> &saved) {
    VwSetData(saved.data(), proc);
    return VwStreamSeek(nullptr, proc);
}

}  // namespace vstest
