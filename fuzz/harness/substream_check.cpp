/*
 * substream_check.cpp - sequential and random access to a sub-stream, held
 * against a model of the decoded bytes.
 */
#include "substream_check.h"

#include <cstring>

namespace vsfuzz {

namespace {

using vstest::SubStream;

// The model of one open stream: the decoded bytes and the read position.
struct Model {
    // Held by reference, so the string has to outlive the model. CheckRandomAccess points two
    // models at the same one.
    const std::string &data;
    int64_t position = 0;
    // Signed on purpose: with no data this is -1, so no seek target counts as inside and a read
    // expects nothing.
    int64_t last() const { return static_cast<int64_t>(data.size()) - 1; }
};

// Clusters the sizes at 0 to 3 and at 4095 to 4097, with small and large ones between. Only the
// first case can give 0, so callers must cope with a read that asks for nothing.
uint32_t ChunkSize(Rng &rng) {
    switch (rng.Below(6)) {
        case 0: return rng.Below(4);
        case 1: return 4096;
        case 2: return 4095 + rng.Below(3);
        case 3: return 1 + rng.Below(64);
        case 4: return 1 + rng.Below(10000);
        default: return 1 + rng.Below(600);
    }
}

// Offsets gather near zero, near plus or minus the data size and near multiples of 4096, where an
// off-by-one would show. The default truncates a random value to 32 bits, so negative and far-out
// offsets occur too.
int32_t SeekOffset(Rng &rng, const Model &m) {
    const int64_t size = static_cast<int64_t>(m.data.size());
    switch (rng.Below(5)) {
        case 0: return static_cast<int32_t>(rng.Between(-2, 2));
        case 1: return static_cast<int32_t>(rng.Between(-size - 2, size + 2));
        case 2: return static_cast<int32_t>(size - rng.Between(-1, 1));
        case 3: return static_cast<int32_t>(4096 * rng.Between(-2, 3) + rng.Between(-1, 1));
        default: return static_cast<int32_t>(rng.Next());
    }
}

void CheckTell(SubStream &s, const Model &m, const char *when) {
    int32_t status = 0;
    const uint32_t pos = s.Tell(&status);
    Require(status == 0, std::string("UueTell failed ") + when);
    Require(pos == static_cast<uint64_t>(m.position),
            std::string("UueTell reports ") + std::to_string(pos) + " where the position is " +
                std::to_string(m.position) + " " + when);
}

void CheckRead(SubStream &s, Model &m, uint32_t count) {
    std::string got;
    const int32_t status = s.Read(count, &got);
    Require(status == 0, "UueRead failed on an open stream");
    Require(s.got() <= count, "UueRead delivered more bytes than asked");
    // With 10 bytes and the position at 7, last() is 9 and left is 3, so a read of 5 must deliver
    // 3 and move the position to 10. From there left is 0.
    const int64_t left = m.position <= m.last() ? m.last() - m.position + 1 : 0;
    const int64_t want = left < count ? left : count;
    Require(static_cast<int64_t>(s.got()) == want,
            "UueRead of " + std::to_string(count) + " at " + std::to_string(m.position) +
                " delivered " + std::to_string(s.got()) + " bytes instead of " + std::to_string(want));
    // The position may equal the size after a read to the end. substr accepts that and gives an
    // empty string, but would throw for anything beyond.
    Require(got == m.data.substr(static_cast<size_t>(m.position), static_cast<size_t>(want)),
            "UueRead at " + std::to_string(m.position) + " delivered other bytes than a sequential read");
    m.position += want;
}

// Works out the target independently, then demands success exactly when it names an existing byte.
// Reading can leave the position one past the last byte, but a seek to that place must be refused.
void CheckSeek(SubStream &s, Model &m, Rng &rng) {
    // One time in eight the origin is a value from 3 to 0xFFFF. The model expects those to count
    // from the start, like 0.
    const uint16_t whence = rng.OneIn(8) ? static_cast<uint16_t>(3 + rng.Below(0xFFFD))
                                         : static_cast<uint16_t>(rng.Below(3));
    const int32_t offset = SeekOffset(rng, m);
    // Kept in 64 bits so that adding a large offset to the position cannot wrap into the valid
    // range.
    int64_t target = offset;
    if (whence == 1) target = m.position + offset;
    // Counts backwards from the last byte: over 10 bytes, offset 0 means byte 9, offset 3 means
    // byte 6 and offset -1 is refused.
    if (whence == 2) target = m.last() - offset;
    const bool inside = target >= 0 && target <= m.last();
    const int32_t status = s.Seek(whence, offset);
    const std::string what = "UueSeek (" + std::to_string(whence) + ", " + std::to_string(offset) +
                             ") from " + std::to_string(m.position) + " over " +
                             std::to_string(m.data.size()) + " bytes";
    if (inside) {
        Require(status == 0, what + " failed");
        m.position = target;
    } else {
        Require(status == VW_UUE_NO_INPUT, what + " did not give -4");
    }
    // After a refused seek the model's position is unchanged, so this also proves that the stream
    // did not move.
    CheckTell(s, m, ("after " + what).c_str());
}

void Step(SubStream &s, Model &m, Rng &rng) {
    switch (rng.Below(3)) {
        case 0: CheckRead(s, m, ChunkSize(rng)); break;
        case 1: CheckSeek(s, m, rng); break;
        default: CheckTell(s, m, "between operations"); break;
    }
}

// The text after the last \ / or :, looked for from the end back to the
// second character; the whole name when there is none.
std::string BaseName(const std::string &name) {
    // Index 0 is never examined: "a/b" gives "b", but "/b" stays whole. A name ending in a
    // separator gives an empty string.
    for (size_t i = name.size(); i-- > 1;) {
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') return name.substr(i + 1);
    }
    return name;
}

// The 64 extra bytes lie within the array, so a short overrun past the name size lands on canaries
// and is reported.
constexpr size_t kInfoBuffer = VW_UUE_NAME_SIZE + 64;
// Must not be zero, or NameAnswer would take an unwritten byte for the name's terminator.
constexpr uint8_t kCanary = 0xA5;

// A name answer: terminated within VW_UUE_NAME_SIZE bytes, nothing after.
std::string NameAnswer(SubStream &s, uint32_t id) {
    uint8_t buffer[kInfoBuffer];
    std::memset(buffer, kCanary, sizeof buffer);
    Require(s.Info(id, buffer) == 0, "UueGetInfo of a name failed");
    const void *end = std::memchr(buffer, 0, VW_UUE_NAME_SIZE);
    Require(end != nullptr, "UueGetInfo wrote a name without its zero within 256 bytes");
    const size_t length = static_cast<const uint8_t *>(end) - buffer;
    // Covers the rest of the name area as well as the guard bytes, so padding the name with zeros
    // fails too.
    for (size_t i = length + 1; i < sizeof buffer; ++i)
        Require(buffer[i] == kCanary, "UueGetInfo wrote past the name's zero");
    return std::string(reinterpret_cast<const char *>(buffer), length);
}

void CheckUntouched(SubStream &s, uint32_t id, int32_t want) {
    uint8_t buffer[kInfoBuffer];
    std::memset(buffer, kCanary, sizeof buffer);
    Require(s.Info(id, buffer) == want, "UueGetInfo gave the wrong result for id " + std::to_string(id));
    for (uint8_t b : buffer) Require(b == kCanary, "UueGetInfo wrote for id " + std::to_string(id));
}

}  // namespace

// Twice the input plus a fixed allowance, so 100 encoded bytes permit 4296 decoded ones. It only
// has to catch a stream that never ends, not be tight.
size_t DecodedBudget(size_t encodedBytes) { return 2 * encodedBytes + 4096; }

// Needs a newly opened stream. Read appends to data, which is why its size can be compared with
// the tell after each chunk.
std::string ReadSequentially(SubStream &stream, Rng &rng, size_t limit) {
    std::string data;
    uint32_t pos = stream.Tell();
    Require(pos == 0, "a new sub-stream does not stand at 0");
    for (;;) {
        const uint32_t count = ChunkSize(rng);
        Require(stream.Read(count, &data) == 0, "UueRead failed on an open stream");
        Require(stream.got() <= count, "UueRead delivered more bytes than asked");
        Require(stream.Tell() == data.size(), "UueTell disagrees with the bytes delivered");
        Require(data.size() <= limit, "hang: the sub-stream delivers more bytes than its files can hold");
        if (count == 0) continue;
        // A short read marks the end. When the data ends exactly on a chunk boundary, a further
        // read that delivers nothing ends the loop.
        if (stream.got() < count) break;
    }
    // At the end every read delivers nothing.
    std::string more;
    Require(stream.Read(1 + rng.Below(5000), &more) == 0 && stream.got() == 0,
            "a read after the end delivered bytes");
    // Files this small are decoded whole: nothing is cut.
    uint32_t cut = 0xDEAD;
    // The nonzero starting value ensures that a call which succeeds without writing an answer
    // fails the check.
    Require(stream.Info(VW_UUE_INFO_CUT, &cut) == 0 && cut == 0, "a small stream says it was cut");
    return data;
}

void CheckRandomAccess(SubStream &fresh, SubStream &other, const std::string &data, Rng &rng,
                       size_t ops) {
    Model a{data};
    Model b{data};
    // The starting place is taken from the stream's own tell, since it may already have been read.
    // From here on the model follows it independently.
    b.position = other.Tell();
    for (size_t i = 0; i < ops; ++i) {
        // The switching is random, so one stream may take several steps before the other resumes,
        // and each must still find its own position.
        if (rng.OneIn(3)) {
            Step(other, b, rng);
        } else {
            Step(fresh, a, rng);
        }
    }
}

std::string CheckInfo(SubStream &stream, Rng &rng) {
    const std::string name = NameAnswer(stream, VW_UUE_INFO_FULL_NAME);
    Require(NameAnswer(stream, VW_UUE_INFO_BASE_NAME) == BaseName(name),
            "UueGetInfo id 3 is not the base name of id 6");
    CheckUntouched(stream, VW_UUE_INFO_NOT_SEEKABLE, VW_UUE_NO_INFO);
    uint32_t kind = 0;
    Require(stream.Info(VW_UUE_INFO_KIND, &kind) == 0 && kind == 2, "UueGetInfo id 14 is not 2");
    // Ids that have an answer of their own are replaced by 15. The remaining ones must return 0
    // and leave the buffer untouched.
    uint32_t id = static_cast<uint32_t>(rng.Next());
    if (id == VW_UUE_INFO_BASE_NAME || id == VW_UUE_INFO_NOT_SEEKABLE || id == VW_UUE_INFO_FULL_NAME ||
        id == VW_UUE_INFO_KIND || id == VW_UUE_INFO_CUT)
        id = 15;  // an id no answer is given for
    CheckUntouched(stream, id, 0);
    return name;
}

}  // namespace vsfuzz
