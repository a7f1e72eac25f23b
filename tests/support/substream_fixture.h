/*
 * substream_fixture.h - a host stream in memory and the sub-streams a host
 * opens over its encoded blocks, for the sub-stream tests.
 *
 * SubStreamTest reads a host stream from a folder of its own to its end,
 * opens sub-streams at the markers it reported and closes them before the
 * host stream; PartFiles lays one uuencoded file over three numbered part
 * files.  The data is encoded by the test kit's encoders, independently of
 * the filter's decoders.
 */
#ifndef VS_TEXT_TESTS_SUBSTREAM_FIXTURE_H
#define VS_TEXT_TESTS_SUBSTREAM_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "charinput/alloc.h"
#include "encoders.h"
#include "memory_io.h"
#include "session.h"
#include "substream/uuestream.h"
#include "substream_client.h"
#include "vs_text/vs_text_api.h"

namespace vstest {

inline constexpr uint32_t kBlock = 4096;

// Everything left in the sub-stream, read in reads of `chunk` bytes.
inline std::string ReadRest(IoObject *io, uint32_t chunk = 65536) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        uint32_t got = 0xDEAD;
        EXPECT_EQ(io->read(io, buffer.data(), chunk, &got), 0);
        EXPECT_LE(got, chunk);
        if (got == 0 || got > chunk) break;
        out.append(buffer.data(), got);
    }
    return out;
}

inline std::string ReadN(IoObject *io, uint32_t n) {
    std::string out(n, '\0');
    uint32_t got = 0xDEAD;
    EXPECT_EQ(io->read(io, out.data(), n, &got), 0);
    out.resize(std::min(got, n));
    return out;
}

inline uint32_t Tell(IoObject *io) {
    uint32_t pos = 0xDEAD;
    EXPECT_EQ(io->tell(io, &pos), 0);
    return pos;
}

inline int32_t Seek(IoObject *io, uint16_t whence, int32_t offset) {
    return io->seek(io, whence, static_cast<uint32_t>(offset));
}

inline UueStream *Record(IoObject *io) { return reinterpret_cast<UueStream *>(io); }

// A host stream in a folder of its own, read to its end, and the
// sub-streams opened over it; they are closed before the host stream.
class SubStreamTest : public ::testing::Test {
protected:
    void Host(const std::string &name, const std::string &text, SessionOptions options = {}) {
        folder.Add(name, text);
        session = std::make_unique<Session>(folder, name, VW_TYPE_TEXT_MAIL, options);
        session->ReadAll();
    }
    std::vector<BlockMarker> Markers() const { return MarkersOf(session->host.calls); }

    IoObject *Open(uint32_t pos, uint32_t flags) {
        IoObject *io = nullptr;
        VwDoSpecial(0, pos, &io, flags, 0, 0, session->proc);
        if (io != nullptr) open.push_back(io);
        return io;
    }
    IoObject *OpenMarker(size_t index = 0) {
        const auto markers = Markers();
        EXPECT_GT(markers.size(), index);
        if (markers.size() <= index) return nullptr;
        return Open(markers[index].position, markers[index].flags);
    }
    void Close(IoObject *io) {
        open.erase(std::remove(open.begin(), open.end(), io), open.end());
        EXPECT_EQ(io->close(io), 0);
    }
    void TearDown() override {
        for (IoObject *io : open) io->close(io);
        open.clear();
        vs_text::fault::FailAllocationAfter(-1);
    }
    const MemoryIo *Object(const std::string &name, int nth = 0) const {
        for (const auto &o : folder.objects())
            if (o->name == name && nth-- == 0) return o.get();
        return nullptr;
    }
    int Closes(const std::string &name) const {
        int n = 0;
        for (const auto &o : folder.objects())
            if (o->name == name) n += o->counts.close;
        return n;
    }

    MemoryFolder folder;
    std::unique_ptr<Session> session;
    std::vector<IoObject *> open;
};

// Uuencoded data split over file01.txt, file02.txt and file03.txt: the
// first holds 200 lines (9000 bytes), the second 250 (11250 bytes), the
// third the rest and the end; text lines around and between.
class PartFiles : public SubStreamTest {
protected:
    void SetUp() override {
        data = RandomBytes(30000, 21);
        const auto lines = vstest::LengthCharLines(data, vstest::kUuAlphabet);
        auto part = [&](size_t from, size_t to) {
            return vstest::JoinLines(
                std::vector<std::string>(lines.begin() + from, lines.begin() + to));
        };
        folder.Add("file02.txt", "part two of three\n\n" + part(200, 450));
        folder.Add("file03.txt",
                   "part three of three\n" + part(450, lines.size()) + "end\n\nthat is all\n");
        Host("file01.txt",
             "From: a@example.com\nSubject: parts\n\nhere it comes\n\nbegin 644 big.bin\n" +
                 part(0, 200));
    }
    std::string data;
};

}  // namespace vstest

#endif
