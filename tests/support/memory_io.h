/*
 * memory_io.h - an IoObject over bytes in memory, for the tests.
 *
 * It counts the calls made on each routine, can fail a chosen read, seek,
 * tell, info or open call (or every call after the k-th of a shared plan),
 * can return short reads, and serves IoOpen type 9 from a folder of named
 * sibling files in memory.
 */
#ifndef VS_TEXT_TESTS_MEMORY_IO_H
#define VS_TEXT_TESTS_MEMORY_IO_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vs_text/vs_text_api.h"

namespace vstest {

class MemoryIo;
class MemoryFolder;

// Calls made on one object, by routine.
struct IoCounts {
    int close = 0, read = 0, write = 0, seek = 0, tell = 0, getInfo = 0, open = 0;
};

// A plan shared by several objects: fails the call with this number (1-based,
// counted over every routine of every object that uses the plan).
struct FaultPlan {
    long failAtCall = -1;     // -1: never
    bool failAsShortRead = false;  // a failed read returns success with 0 bytes
    long calls = 0;
    bool fired = false;
    bool Fire() {
        ++calls;
        if (calls != failAtCall) return false;
        fired = true;
        return true;
    }
};

// What the object places at the start of its memory: the IoObject routines
// and the way back to the C++ object.
struct MemoryIoHeader {
    IoObject io;
    MemoryIo *self;
};

class MemoryIo {
public:
    explicit MemoryIo(std::string data, MemoryFolder *folder = nullptr, std::string name = "");
    MemoryIo(const MemoryIo &) = delete;
    MemoryIo &operator=(const MemoryIo &) = delete;

    IoObject *io() { return &header_.io; }
    static MemoryIo *From(IoObject *io);

    std::string data;
    std::string name;
    uint32_t pos = 0;
    IoCounts counts;
    bool closed = false;
    bool siblingOpened = false;  // made by IoOpen type 9

    // Faults: the n-th call (1-based) of that routine on this object fails.
    int failReadAt = -1, failSeekAt = -1, failTellAt = -1, failOpenAt = -1;
    bool failEveryReadFrom = false;  // with failReadAt: this read and all later fail
    uint32_t maxRead = 0;            // 0: no limit; otherwise reads are short
    // Info ids 4 and 10: when set, the object offers this alternate object.
    IoObject *alternate = nullptr;
    bool failInfo4 = true;  // info id 4 fails unless an alternate is offered
    FaultPlan *plan = nullptr;
    MemoryFolder *folder = nullptr;

private:
    MemoryIoHeader header_;
};

// Named files beside each other, for IoOpen type 9.  Objects it opens stay
// alive until the folder goes, so a test can look at them after IoClose.
class MemoryFolder {
public:
    void Add(const std::string &name, std::string bytes) { files_[name] = std::move(bytes); }
    void Remove(const std::string &name) { files_.erase(name); }
    // The host file of a test: an object of this folder.
    MemoryIo &Open(const std::string &name);
    IoObject *OpenSibling(const SiblingSpec *spec);

    int OpenCount(const std::string &name) const;   // successful IoOpen calls
    int OpenAttempts(const std::string &name) const;
    int OpenObjects() const;  // opened by IoOpen and not yet closed
    std::vector<std::string> openLog;  // every name asked for, in order
    int failOpenAt = -1;  // the n-th IoOpen on this folder fails
    int opens = 0;
    FaultPlan *plan = nullptr;
    const std::vector<std::unique_ptr<MemoryIo>> &objects() const { return objects_; }

private:
    std::map<std::string, std::string> files_;
    std::vector<std::unique_ptr<MemoryIo>> objects_;
    std::map<std::string, int> openCounts_;
};

}  // namespace vstest

#endif
