/*
 * session.h - one stream driven as a host drives it, for the tests.
 *
 * A Session allocates an instance, installs a RecordingHost, opens a stream
 * over bytes in memory (in a MemoryFolder, so sibling files can be added),
 * announces the section, and offers reads, save and restore.  Everything goes
 * through the exported C entry points.
 */
#ifndef VS_TEXT_TESTS_SESSION_H
#define VS_TEXT_TESTS_SESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "memory_io.h"
#include "recording_host.h"
#include "vs_text/vs_text_api.h"

namespace vstest {

struct SessionOptions {
    bool withInfo = true;          // pass a FilterInfo to the open
    bool section = true;           // call VwStreamSection after the open
    BreakPolicy policy = BreakPolicy::NeverOne;
    std::string fileName = "file.txt";
    uint32_t maxRead = 0;          // short reads from the host file
};

class Session {
public:
    Session(std::string bytes, int32_t fileId, SessionOptions options = {});
    // Opens the file `name` already added to folder.
    Session(MemoryFolder &folder, const std::string &name, int32_t fileId,
            SessionOptions options = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    int16_t Read();
    // Reads until a read reports the end of input (a break of type 2), at
    // most maxReads reads; returns the rendered calls of all of them.
    std::string ReadAll(size_t maxReads = 1'000'000);
    // True when the last Read() reported the end of input.
    bool lastReadEnded = false;

    // VwStreamTell then VwGetData.
    std::vector<uint8_t> Save();
    // VwSetData then VwStreamSeek; returns the seek's result.
    int16_t Restore(const std::vector<uint8_t> &saved);
    static size_t SaveSize();
    void Close();  // VwStreamClose (also done by the destructor)

    MemoryFolder ownFolder;
    MemoryFolder *folder;
    MemoryIo *io = nullptr;
    TextProc *proc = nullptr;
    FilterInfo info{0xABCD1234u, 0};
    RecordingHost host;
    int16_t openResult = 0;

private:
    void Open(MemoryIo &file, int32_t fileId, const SessionOptions &options);
    bool closed_ = false;
};

}  // namespace vstest

#endif
