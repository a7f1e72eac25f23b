/*
 * memory_io.cpp - routines of the in-memory IoObject.
 */
#include "memory_io.h"

#include <algorithm>
#include <cstring>

namespace vstest {

namespace {

// Implements the host's I/O callbacks over byte strings in memory, with failures a test can
// schedule. A callback recovers its MemoryIo from the IoObject pointer, counts the call, checks
// for a planned failure and then acts on the data and position. Open goes through the object's
// folder, which creates the sibling and keeps ownership of it. Close only marks the object, so its
// counters can still be read afterwards.
int32_t Close(IoObject *io) {
    MemoryIo *m = MemoryIo::From(io);
    ++m->counts.close;
    m->closed = true;
    return 0;
}

bool PlanFires(MemoryIo *m) { return m->plan != nullptr && m->plan->Fire(); }

int32_t Read(IoObject *io, void *buffer, uint32_t count, uint32_t *got) {
    MemoryIo *m = MemoryIo::From(io);
    ++m->counts.read;
    *got = 0;
    // The count was raised above, so calls number from 1 and a failReadAt of 0 matches none. With
    // 3, the third read fails; with failEveryReadFrom set, so does every later one.
    bool fail = m->counts.read == m->failReadAt ||
                (m->failEveryReadFrom && m->failReadAt > 0 && m->counts.read >= m->failReadAt);
    if (PlanFires(m)) {
        // Looks like end of file to the caller: success with zero bytes. It takes precedence over
        // a failure scheduled by count.
        if (m->plan->failAsShortRead) return 0;
        fail = true;
    }
    if (fail) return -1;
    // A position at or past the end reads as end of file. Without this test the subtraction below
    // would wrap for a position past the end.
    if (m->pos >= m->data.size()) return 0;
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m->data.size() - m->pos));
    // Forces partial reads: with maxRead 4, a 10-byte file asked for 10 bytes delivers 4, 4 and 2.
    if (m->maxRead != 0) n = std::min(n, m->maxRead);
    std::memcpy(buffer, m->data.data() + m->pos, n);
    m->pos += n;
    *got = n;
    return 0;
}

int32_t Write(IoObject *io, const void *, uint32_t, uint32_t *) {
    ++MemoryIo::From(io)->counts.write;
    return -1;
}

int32_t Seek(IoObject *io, uint16_t whence, uint32_t offset) {
    MemoryIo *m = MemoryIo::From(io);
    ++m->counts.seek;
    if (m->counts.seek == m->failSeekAt || PlanFires(m)) return -1;
    if (whence == 2) {
        // The offset counts backwards from the end: 10 in a 100-byte file gives 90. No branch
        // checks the range.
        m->pos = static_cast<uint32_t>(m->data.size()) - offset;
    } else if (whence == 1) {
        m->pos += offset;
    } else {
        m->pos = offset;
    }
    return 0;
}

int32_t Tell(IoObject *io, uint32_t *pos) {
    MemoryIo *m = MemoryIo::From(io);
    ++m->counts.tell;
    if (m->counts.tell == m->failTellAt || PlanFires(m)) return -1;
    *pos = m->pos;
    return 0;
}

int32_t GetInfo(IoObject *io, uint32_t id, void *buffer) {
    MemoryIo *m = MemoryIo::From(io);
    ++m->counts.getInfo;
    if (PlanFires(m)) return -1;
    // The answer is the return code alone; buffer is not touched.
    if (id == VW_IO_INFO_HAS_ALTERNATE) return (m->alternate != nullptr && !m->failInfo4) ? 0 : -1;
    if (id == VW_IO_INFO_ALTERNATE && m->alternate != nullptr) {
        // Copies the pointer itself, not the object, so buffer must have room for a pointer.
        std::memcpy(buffer, &m->alternate, sizeof m->alternate);
        return 0;
    }
    return -1;
}

int32_t Open(IoObject **newOut, uint32_t type, void *request, uint32_t flags) {
    if (type != VW_IO_OPEN_SIBLING || flags != VW_IO_OPEN_FLAGS || request == nullptr) return -1;
    auto *sibling = static_cast<SiblingSpec *>(request);
    MemoryIo *beside = MemoryIo::From(sibling->beside);
    // Counted on the object the sibling is opened beside, and only for requests that pass the
    // check above.
    ++beside->counts.open;
    if (beside->counts.open == beside->failOpenAt || PlanFires(beside)) return -1;
    if (beside->folder == nullptr) return -1;
    IoObject *opened = beside->folder->OpenSibling(sibling);
    if (opened == nullptr) return -1;
    *newOut = opened;
    return 0;
}

}  // namespace

MemoryIo::MemoryIo(std::string bytes, MemoryFolder *in, std::string fileName)
    : data(std::move(bytes)), name(std::move(fileName)), folder(in) {
    header_.io = IoObject{&Close, &Read, &Write, &Seek, &Tell, &GetInfo, &Open};
    // Holds this object's address, so a MemoryIo must stay where it was built. The folder keeps
    // them by unique_ptr, which lets its list grow without moving them.
    header_.self = this;
}

// The cast depends on io being the first member of MemoryIoHeader.
MemoryIo *MemoryIo::From(IoObject *io) { return reinterpret_cast<MemoryIoHeader *>(io)->self; }

MemoryIo &MemoryFolder::Open(const std::string &name) {
    auto it = files_.find(name);
    // An unknown name gives an empty file here, whereas OpenSibling refuses it. This path is
    // neither logged nor counted.
    objects_.push_back(std::make_unique<MemoryIo>(it == files_.end() ? "" : it->second, this, name));
    objects_.back()->plan = plan;
    return *objects_.back();
}

IoObject *MemoryFolder::OpenSibling(const SiblingSpec *request) {
    // The name must be terminated within its field.
    const void *end = std::memchr(request->name, '\0', sizeof request->name);
    if (end == nullptr) return nullptr;
    std::string name(request->name);
    // Logged before anything can fail, so OpenAttempts includes missing files and forced failures
    // while OpenCount has successes only.
    openLog.push_back(name);
    ++opens;
    if (opens == failOpenAt) return nullptr;
    auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    ++openCounts_[name];
    objects_.push_back(std::make_unique<MemoryIo>(it->second, this, name));
    objects_.back()->plan = plan;
    objects_.back()->siblingOpened = true;
    return objects_.back()->io();
}

int MemoryFolder::OpenCount(const std::string &name) const {
    auto it = openCounts_.find(name);
    return it == openCounts_.end() ? 0 : it->second;
}

int MemoryFolder::OpenAttempts(const std::string &name) const {
    return static_cast<int>(std::count(openLog.begin(), openLog.end(), name));
}

int MemoryFolder::OpenObjects() const {
    int n = 0;
    // Only siblings count, since the test opens the host file itself. A result above 0 after the
    // stream is closed means a part file was left open.
    for (const auto &o : objects_)
        if (o->siblingOpened && !o->closed) ++n;
    return n;
}

}  // namespace vstest
