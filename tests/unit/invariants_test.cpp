// The invariant checks of the CharStream and the sub-stream record are live
// in the test build: a sound record passes, and each broken invariant stops
// the process naming the condition, also when a routine is entered with it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "charinput/charstream.h"
#include "memory_io.h"
#include "substream/uuestream.h"

namespace {

using namespace vs_text;

struct Break {
    const char *name;
    std::function<void(CharStream *)> apply;
    const char *condition;  // a piece of the reported condition
};

class CharStreamInvariants : public ::testing::Test {
protected:
    CharStreamInvariants() : io_(std::string(3000, 'a')) { cs_ = VwBlockToChar(io_.io()); }
    ~CharStreamInvariants() override { VwCharToBlock(cs_); }
    vstest::MemoryIo io_;
    CharStream *cs_;
};

TEST_F(CharStreamInvariants, HoldThroughGetsSeeksAndTheEndOfInput) {
    CheckCharStream(cs_);
    for (int i = 0; i < 2500; ++i) VwCharGet(cs_);
    CheckCharStream(cs_);
    VwCharSeek(cs_, 10, 0);
    CheckCharStream(cs_);
    while (VwCharGet(cs_) >= 0) {
    }
    for (int i = 0; i < 40000; ++i) EXPECT_EQ(VwCharGet(cs_), -1);
    CheckCharStream(cs_);
    EXPECT_EQ(VwCharTell(cs_), 3000u + 40001u);
}

TEST_F(CharStreamInvariants, EachBrokenOneStopsTheProcess) {
    VwCharGet(cs_);  // a full buffer, 2047 bytes left
    const Break breaks[] = {
        {"no io", [](CharStream *cs) { cs->io = nullptr; }, "cs->io != nullptr"},
        {"buffer overfull", [](CharStream *cs) { cs->bufLen = kCharBufferSize + 1; }, "bufLen <= kCharBufferSize"},
        {"count above bufLen", [](CharStream *cs) { cs->count = 2049; }, "count <= static_cast"},
        {"negative count, bytes left", [](CharStream *cs) { cs->count = -3; }, "cs->bufLen == 0"},
        {"next astray", [](CharStream *cs) { ++cs->next; }, "cs->next == cs->buffer"},
    };
    for (const Break &b : breaks) {
        EXPECT_DEATH(
            {
                b.apply(cs_);
                CheckCharStream(cs_);
            },
            std::string("invariant broken.*") + b.condition)
            << b.name;
    }
    // The seek checks the stream it is given.
    EXPECT_DEATH(
        {
            cs_->count = 2049;
            VwCharSeek(cs_, 0, 0);
        },
        "invariant broken");
}

// A sub-stream record as the open leaves it before any read: one block start,
// nothing loaded, on the host input.
class UueStreamInvariants : public ::testing::Test {
protected:
    UueStreamInvariants() : io_(std::string(100, 'a')) {
        host_ = VwBlockToChar(io_.io());
        std::memset(&uue_, 0, sizeof uue_);
        uue_.self = &uue_;
        uue_.hostInput = host_;
        uue_.scan.input = host_;
        uue_.blockStarts = &start_;
        uue_.blockCapacity = 1;
        uue_.blockCount = 1;
        uue_.fileCount = 1;
        uue_.loadedBlock = kNoLoadedBlock;
    }
    ~UueStreamInvariants() override { VwCharToBlock(host_); }
    vstest::MemoryIo io_;
    CharStream *host_;
    BlockStart start_{};
    UueStream uue_;
};

TEST_F(UueStreamInvariants, SoundRecordPasses) { CheckUueStream(&uue_); }

TEST_F(UueStreamInvariants, EachBrokenOneStopsTheProcess) {
    struct UueBreak {
        const char *name;
        std::function<void(UueStream *)> apply;
        const char *condition;
    };
    static uint8_t block[kUueBlockSize];
    const UueBreak breaks[] = {
        {"not its own", [](UueStream *u) { u->self = nullptr; }, "uue->self == uue"},
        {"more starts than room", [](UueStream *u) { u->blockCount = 2; }, "blockCount <= uue->blockCapacity"},
        {"loaded without buffer", [](UueStream *u) { u->loadedBlock = 0; }, "loadedBlock < uue->blockCount"},
        {"loaded past the starts",
         [](UueStream *u) {
             u->blockBuffer = block;
             u->loadedBlock = 1;
         },
         "loadedBlock < uue->blockCount"},
        {"part file read as host", [](UueStream *u) { u->currentFile = 1; }, "currentFile == 0"},
        {"host input lost", [](UueStream *u) { u->scan.input = nullptr; }, "currentFile == 0"},
        {"offset past the line", [](UueStream *u) { u->lineOffset = 1; }, "lineOffset <= LineTextLength"},
        {"host input unsound", [](UueStream *u) { u->hostInput->bufLen = kCharBufferSize + 1; }, "bufLen"},
    };
    for (const UueBreak &b : breaks) {
        EXPECT_DEATH(
            {
                b.apply(&uue_);
                CheckUueStream(&uue_);
            },
            std::string("invariant broken.*") + b.condition)
            << b.name;
    }
    // Read and seek check the record on entry.
    uue_.blockCount = 2;
    uint32_t got = 0;
    char buffer[4];
    EXPECT_DEATH(UueRead(&uue_.routines, buffer, sizeof buffer, &got), "invariant broken");
    EXPECT_DEATH(UueSeek(&uue_.routines, 0, 0), "invariant broken");
}

}  // namespace
