// Routine table, instance calls and filter information, through the
// exported entry points.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "frame/textproc.h"
#include "session.h"

namespace {

using vstest::RecordingHost;
using vstest::Session;

// ---- routine table ---------------------------------------------------


std::array<VwRoutine, VW_ROUTINE_TABLE_SLOTS> Filled(uint32_t version) {
    // The array starts out indeterminate, so it has to be filled before the call. Slots that
    // VwGetRtns leaves alone are compared later, and they must hold a known value by then.
    std::array<VwRoutine, VW_ROUTINE_TABLE_SLOTS> table;
    // A value the filter never writes, to see which slots it touched.
    auto sentinel = reinterpret_cast<VwRoutine>(&VwStreamReadRecord);
    table.fill(sentinel);
    VwGetRtns(table.data(), version);
    return table;
}

// Slots 15 and 16 are expected to be null and the fill value is not null, so for those two a null
// proves a write rather than a skipped slot.
TEST(RoutineTable, Version18WritesSlots0To17Only) {
    auto t = Filled(18);
    auto sentinel = reinterpret_cast<VwRoutine>(&VwStreamReadRecord);
    EXPECT_EQ(t[VW_SLOT_STREAM_OPEN], reinterpret_cast<VwRoutine>(&VwStreamOpen));
    EXPECT_EQ(t[VW_SLOT_STREAM_READ], reinterpret_cast<VwRoutine>(&VwStreamRead));
    EXPECT_EQ(t[VW_SLOT_SET_SO_RTN], reinterpret_cast<VwRoutine>(&VwSetSoRtn));
    EXPECT_EQ(t[VW_SLOT_STREAM_CLOSE], reinterpret_cast<VwRoutine>(&VwStreamClose));
    EXPECT_EQ(t[15], nullptr);
    EXPECT_EQ(t[16], nullptr);
    // A slot that still equals the fill value was left alone. From slot 18 on this must hold for
    // version 18, right up to the end of the table.
    for (int slot = 18; slot < VW_ROUTINE_TABLE_SLOTS; ++slot) EXPECT_EQ(t[slot], sentinel) << slot;
}

TEST(RoutineTable, EverySlotInOrder) {
    // Version 29 is the lowest one in these tests that reaches slots 22 to 31, so the whole table
    // can be compared in one go.
    auto t = Filled(29);
    const VwRoutine expected[] = {
        reinterpret_cast<VwRoutine>(&VwStreamOpen),  reinterpret_cast<VwRoutine>(&VwStreamSection),
        reinterpret_cast<VwRoutine>(&VwStreamRead),  reinterpret_cast<VwRoutine>(&VwStreamTell),
        reinterpret_cast<VwRoutine>(&VwStreamSeek),  reinterpret_cast<VwRoutine>(&VwGetInfo),
        reinterpret_cast<VwRoutine>(&VwGetData),     reinterpret_cast<VwRoutine>(&VwSetData),
        reinterpret_cast<VwRoutine>(&VwLocalUp),     reinterpret_cast<VwRoutine>(&VwLocalDown),
        reinterpret_cast<VwRoutine>(&VwAllocProc),   reinterpret_cast<VwRoutine>(&VwFreeProc),
        reinterpret_cast<VwRoutine>(&VwSetUser),     reinterpret_cast<VwRoutine>(&VwSetSoRtn),
        reinterpret_cast<VwRoutine>(&VwStreamClose), nullptr,
        nullptr,                                     reinterpret_cast<VwRoutine>(&VwStreamReadRecord)};
    // The array has 18 entries and its index is the slot number, so inserting or dropping a line
    // shifts all later expectations. Slot 18 lies past its end and is covered by
    // SlotsFollowTheVersion.
    for (size_t slot = 0; slot < std::size(expected); ++slot) EXPECT_EQ(t[slot], expected[slot]) << slot;
    for (int slot = 19; slot < VW_ROUTINE_TABLE_SLOTS; ++slot) EXPECT_EQ(t[slot], nullptr) << slot;
}

// The three flags follow three thresholds: slot 18 is written from version 19, slots 19 to 21 from
// version 22, and slots 22 to 31 from version 29.
struct VersionCase {
    uint32_t version;
    bool slot18Written, slots19to21Null, slots22to31Null;
};

class RoutineTableVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RoutineTableVersions, SlotsFollowTheVersion) {
    const VersionCase c = GetParam();
    auto t = Filled(c.version);
    auto sentinel = reinterpret_cast<VwRoutine>(&VwStreamReadRecord);
    // Slot 18 is tested merely for having changed, whatever it now holds, while the higher slots
    // are tested for null. A slot that was not written still holds the non-null fill value and so
    // gives false in both tests.
    EXPECT_EQ(t[18] != sentinel, c.slot18Written);
    for (int slot = 19; slot <= 21; ++slot) EXPECT_EQ(t[slot] == nullptr, c.slots19to21Null) << slot;
    for (int slot = 22; slot <= 31; ++slot) EXPECT_EQ(t[slot] == nullptr, c.slots22to31Null) << slot;
}

// The versions sit on both sides of each threshold: 18 and 19, 21 and 22, 28 and 29. In the last
// two cases the high half must drop out: 0x00010012 leaves 0x0012, which is 18, and 0xFFFF0016
// leaves 0x0016, which is 22.
INSTANTIATE_TEST_SUITE_P(Versions, RoutineTableVersions,
                         ::testing::Values(VersionCase{18, false, false, false},
                                           VersionCase{19, true, false, false},
                                           VersionCase{21, true, false, false},
                                           VersionCase{22, true, true, false},
                                           VersionCase{28, true, true, false},
                                           VersionCase{29, true, true, true},
                                           VersionCase{0xFFFF, true, true, true},
                                           // only the low 16 bits count
                                           VersionCase{0x00010012, false, false, false},
                                           VersionCase{0xFFFF0016, true, true, false}));

// ---- output routine slots --------------------------------------------

class Instance : public ::testing::Test {
protected:
    // The assertion ends SetUp before a null proc reaches Install. GoogleTest then skips the test
    // body but still runs TearDown, so VwFreeProc has to accept null, which the FreeProc test
    // checks.
    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        host.Install(proc);
    }
    void TearDown() override { VwFreeProc(proc); }
    // The id must lie in 1 to 118. For other ids OutputSlotIndex gives -1, which is no valid index
    // into outSlots.
    VwRoutine Slot(int id) { return proc->outSlots[vs_text::OutputSlotIndex(id)]; }
    TextProc *proc = nullptr;
    RecordingHost host;
};

// The groups are laid end to end, so a slot is the number of ids placed before it. Ids 1 to 30
// take slots 0 to 29, 113 takes 30, 109 to 112 take 31 to 34, and 31 to 35 take 35 to 39. The
// pairs test the edges of the groups, and the last three are ids without a slot.
TEST(OutputSlots, OrderOfIds) {
    // 1-30, 113, 109-112, 31-35, 104, 36-75, 114, 76-103, 105-108, 115-118
    const std::pair<int, int> cases[] = {{1, 0},    {30, 29},   {113, 30},  {109, 31},
                                         {112, 34}, {31, 35},   {35, 39},   {104, 40},
                                         {36, 41},  {75, 80},   {114, 81},  {76, 82},
                                         {103, 109}, {105, 110}, {108, 113}, {115, 114},
                                         {118, 117}, {0, -1},    {119, -1},  {-1, -1}};
    for (auto [id, slot] : cases) EXPECT_EQ(vs_text::OutputSlotIndex(id), slot) << id;
    // every slot is used by exactly one id
    std::vector<int> seen(vs_text::kOutputSlots, 0);
    // A counter left at 0 would show a slot that no id reaches, and a 2 would show two ids sharing
    // one. All counters at 1 after 118 steps also means that kOutputSlots is 118.
    for (int id = 1; id <= 118; ++id) ++seen[vs_text::OutputSlotIndex(id)];
    for (int n : seen) EXPECT_EQ(n, 1);
}

// Serves as a routine whose address differs from SODummy. The tests below store and compare the
// address and do not call it.
int32_t Other(uint32_t, uint32_t, uint32_t) { return 0; }

TEST_F(Instance, SetSoRtnIgnoresIdsOutsideTheRange) {
    // The copy covers the whole table, so a stray write to some other slot is noticed as well as
    // one to the slot an id might map to.
    std::vector<VwRoutine> before(proc->outSlots, proc->outSlots + vs_text::kOutputSlots);
    // 0x10000 has 0 in its low 16 bits and so counts as id 0. In the same way -1 becomes 0xFFFF,
    // far above 118.
    for (int32_t id : {0, 119, -1, 0x10000}) VwSetSoRtn(id, reinterpret_cast<VwRoutine>(&Other), proc);
    EXPECT_EQ(std::vector<VwRoutine>(proc->outSlots, proc->outSlots + vs_text::kOutputSlots), before);
}

TEST_F(Instance, SetSoRtnUsesTheLow16BitsAndNullMeansDummy) {
    // 118 is the highest id and maps to slot 117, the last one, so this also tests the upper edge
    // of the accepted range.
    VwSetSoRtn(118, reinterpret_cast<VwRoutine>(&Other), proc);
    EXPECT_EQ(proc->outSlots[vs_text::kOutputSlots - 1], reinterpret_cast<VwRoutine>(&Other));
    VwSetSoRtn(0x30001, reinterpret_cast<VwRoutine>(&Other), proc);  // id 1
    EXPECT_EQ(Slot(VW_OUT_CHAR), reinterpret_cast<VwRoutine>(&Other));
    // Passing null takes a routine out again. The slot then holds SODummy, not a null pointer, so
    // it still points at a function.
    VwSetSoRtn(VW_OUT_CHAR, nullptr, proc);
    EXPECT_EQ(Slot(VW_OUT_CHAR), &SODummy);
}

TEST_F(Instance, LocalUpPutsTheDummyBackAndStoresTheHandle) {
    uint32_t out = 0;
    // The fixture has already installed the host's routines, and this call replaces them all with
    // SODummy. A host therefore has to install its routines after VwLocalUp, or they are lost.
    VwLocalUp(0xCAFE, &out, proc);
    EXPECT_EQ(out, 0xCAFEu);
    for (VwRoutine r : proc->outSlots) EXPECT_EQ(r, &SODummy);
    // Cleared so that the value left by VwLocalUp cannot pass for one written by VwLocalDown.
    out = 0;
    VwLocalDown(0xBEEF, &out, proc);
    EXPECT_EQ(out, 0xBEEFu);
}

TEST(Dummy, AStreamWithNoRoutinesInstalledIsRead) {
    // Every slot holds SODummy: the filter must run without calling through
    // them, and a host with no break routine still reaches the end.
    vstest::MemoryIo io("abc\ndef\n");
    // Made by hand instead of through the Instance fixture, whose SetUp would install the
    // recording host's routines.
    TextProc *proc = VwAllocProc();
    uint32_t h = 0;
    VwLocalUp(1, &h, proc);
    ASSERT_EQ(VwStreamOpen(io.io(), VW_TYPE_ANSI_8BIT, "x.txt", nullptr, proc), 0);
    VwStreamSection(nullptr, proc);
    EXPECT_EQ(VwStreamRead(nullptr, proc), 0);
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
}

TEST_F(Instance, UserValuesTravelWithEveryCall) {
    vstest::MemoryIo io("a\n");
    ASSERT_EQ(VwStreamOpen(io.io(), VW_TYPE_ANSI_8BIT, "", nullptr, proc), 0);
    VwStreamSection(nullptr, proc);
    VwStreamRead(nullptr, proc);
    VwStreamClose(nullptr, proc);
    // Without this check a run that called nothing would pass, because the loop below would have
    // nothing to compare.
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.userMismatches, 0);
    for (const auto &c : host.calls) {
        EXPECT_EQ(c.user1, host.user1());
        EXPECT_EQ(c.user2, host.user2());
    }
}

// ---- save area --------------------------------------------------------

TEST_F(Instance, GetDataSetDataRoundTripTouchesOnlyTheSaveArea) {
    // The stream is opened first so that the save area being copied belongs to a stream in use
    // rather than to a fresh instance.
    vstest::MemoryIo io("some text\n");
    ASSERT_EQ(VwStreamOpen(io.io(), VW_TYPE_ANSI_8BIT, "name.txt", nullptr, proc), 0);
    const size_t size = Session::SaveSize();
    ASSERT_EQ(size, sizeof(vs_text::TextSave));
    // The 8 extra bytes are a guard zone. VwGetData is given no buffer length, so the caller must
    // supply the full save size, and a longer copy would overwrite the 0xA5 values.
    std::vector<uint8_t> saved(size + 8, 0xA5);
    VwGetData(saved.data(), proc);
    EXPECT_EQ(std::memcmp(saved.data(), &proc->save, size), 0);
    for (size_t i = size; i < saved.size(); ++i) EXPECT_EQ(saved[i], 0xA5) << "wrote past the save area";

    TextProc before;
    // Snapshot of the whole record, save area included. Setting back the bytes just fetched must
    // leave all of it unchanged, which the comparison after VwSetData checks.
    std::memcpy(&before, proc, sizeof before);
    VwSetData(saved.data(), proc);
    EXPECT_EQ(std::memcmp(&before, proc, sizeof before), 0);

    // A different copy changes the save area and nothing after it.
    std::vector<uint8_t> other(saved);
    // XOR with 0xFF flips all eight bits, so the byte differs from the saved one whatever its
    // value was.
    other[0] ^= 0xFF;
    VwSetData(other.data(), proc);
    EXPECT_EQ(std::memcmp(&proc->save, other.data(), size), 0);
    // Compares the rest of the record from offset size onwards. This relies on the save area being
    // at the very start of TextProc, so moving that member would break the test.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char *>(&before) + size,
                          reinterpret_cast<const char *>(proc) + size, sizeof before - size),
              0);
    // The real bytes go back before the close, which would otherwise work on a save area with an
    // altered first byte.
    VwSetData(saved.data(), proc);
    VwStreamClose(nullptr, proc);
}

TEST(FreeProc, NullIsIgnored) { VwFreeProc(nullptr); }

// ---- filter information ---------------------------------------------

TEST(Info, SaveAreaSizeIsTheRecordAsBuilt) {
    // The size is handed over in 16 bits, so TextSave has to stay below 65536 bytes for the answer
    // to equal its sizeof.
    uint16_t size = 0;
    ASSERT_EQ(VwGetInfo(&size, VW_INFO_SAVE_SIZE, 0), 1);
    EXPECT_EQ(size, sizeof(vs_text::TextSave));
    EXPECT_GT(size, 416u);
}

TEST(Info, FixedAnswers) {
    const std::pair<uint32_t, uint32_t> u16Answers[] = {
        {2, 428}, {3, 776}, {4, 400}, {5, 440}, {6, 36}, {10, 0}, {11, 0}};
    for (auto [id, value] : u16Answers) {
        uint8_t buf[8];
        // The fill makes a written 0 visible. Ids 10 and 11 answer 0, and without the fill an
        // answer that was never stored could not be told from a real one.
        std::memset(buf, 0xEE, sizeof buf);
        ASSERT_EQ(VwGetInfo(buf, id, 0), 1) << id;
        uint16_t got;
        std::memcpy(&got, buf, 2);
        EXPECT_EQ(got, value) << id;
        EXPECT_EQ(buf[2], 0xEE) << "info id " << id << " wrote more than 2 bytes";
    }
    // These two ids answer with 4 bytes instead of 2, so the first byte that must stay untouched
    // is buf[4].
    for (auto [id, value] : {std::pair<uint32_t, uint32_t>{12, VW_FILTER_SIGNATURE}, {13, 0}}) {
        uint8_t buf[8];
        std::memset(buf, 0xEE, sizeof buf);
        ASSERT_EQ(VwGetInfo(buf, id, 0), 1);
        uint32_t got;
        std::memcpy(&got, buf, 4);
        EXPECT_EQ(got, value);
        EXPECT_EQ(buf[4], 0xEE);
    }
    // The four bytes of the signature all differ.
    const uint32_t s = VW_FILTER_SIGNATURE;
    const uint8_t b[4] = {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)};
    // Compares the six possible pairs. With four different bytes, a signature stored or read in
    // the wrong byte order can never look right by chance.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(b[i], b[j]);
}

TEST(Info, UnknownIdsWriteNothing) {
    // 0x10000 is in the list because its low 16 bits are 0, which makes it the same unknown id as
    // the first entry. The whole buffer is checked afterwards, so a return of 0 promises that
    // nothing was stored.
    for (uint32_t id : {0u, 14u, 0xFFFFu, 0x10000u}) {
        uint8_t buf[VW_INFO_BUFFER_SIZE];
        std::memset(buf, 0xEE, sizeof buf);
        EXPECT_EQ(VwGetInfo(buf, id, 0), 0) << id;
        for (uint8_t x : buf) EXPECT_EQ(x, 0xEE);
    }
    uint16_t v = 0;
    EXPECT_EQ(VwGetInfo(&v, 0x00050006, 0), 1);  // low 16 bits: 6
    EXPECT_EQ(v, 36);
}

TEST(Info, FileTypeIdsInTableOrder) {
    // Four bytes more than the size a host must provide, so that a write past VW_INFO_BUFFER_SIZE
    // lands in the test's own array and is seen.
    uint8_t buf[VW_INFO_BUFFER_SIZE + 4];
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(VwGetInfo(buf, VW_INFO_TYPE_IDS, 0), 1);
    uint16_t ids[36];
    std::memcpy(ids, buf, sizeof ids);
    // The ids come in table order, not sorted: 4004 stands before 4002. Sorting the table would
    // break this test.
    EXPECT_EQ(ids[0], 4000);
    EXPECT_EQ(ids[1], 4004);
    EXPECT_EQ(ids[2], 4002);
    EXPECT_EQ(ids[34], 4036);
    EXPECT_EQ(ids[35], 4037);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(ids[i], VwGenOverlayId[i].fileId);
    // 36 ids of 2 bytes fill bytes 0 to 71, so everything from byte 72 on must keep its fill
    // value.
    for (size_t i = 72; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xEE);
}

TEST(Info, BuildDateAndTimeForms) {
    char date[16], time[16];
    // 0x7F is positive whether char is signed or not, so the later comparisons with the int 0x7F
    // hold on either kind of platform.
    std::memset(date, 0x7F, sizeof date);
    std::memset(time, 0x7F, sizeof time);
    ASSERT_EQ(VwGetInfo(date, VW_INFO_BUILD_DATE, 0), 1);
    ASSERT_EQ(VwGetInfo(time, VW_INFO_BUILD_TIME, 0), 1);
    // The form is "Mmm dd yyyy", 11 characters plus the terminator, so index 12 is the first byte
    // left alone. The time "hh:mm:ss" takes 8 plus 1, which makes that index 9.
    EXPECT_EQ(std::strlen(date), 11u);
    EXPECT_EQ(date[12], 0x7F);
    // A loose test that does not depend on when the build is made: the first three characters must
    // come from the letters used in the English month abbreviations.
    EXPECT_EQ(std::string(date).substr(0, 3).find_first_not_of("ADFJMNOSabceglnoprtuvy"), std::string::npos);
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[6], ' ');
    // A day below 10 is padded with a space and not with a zero, so '0' is not accepted here.
    EXPECT_TRUE(date[4] == ' ' || (date[4] >= '1' && date[4] <= '3'));
    EXPECT_EQ(std::strlen(time), 8u);
    EXPECT_EQ(time[9], 0x7F);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

// ---- file-type table ---------------------------------------------------

TEST(FileTypes, RecordsOf44BytesWithMarkerAndPaddedNames) {
    // Fixes the record size at compile time. The tests below step through the table in strides of
    // 44 bytes, which would go astray if padding or a new member changed it.
    static_assert(sizeof VwGenOverlayId == 36 * 44);
    const auto *bytes = reinterpret_cast<const uint8_t *>(VwGenOverlayId);
    struct Expect {
        int index;
        uint16_t id;
        const char *name;
    };
    const Expect cases[] = {{0, 4000, "ASCII 7 bit"},  {6, 4003, "Unicode"},
                            {13, 1118, "Cyrillic (Ansi 1251)"}, {15, 1132, "Text Mail"},
                            {22, 4025, "UTF-8 encoded Unicode"}, {23, 1184, "EBCDIC Text"},
                            {24, 4026, "U.S. English/Portuguese (EBCDIC 37)"},
                            {35, 4037, "Turkish (EBCDIC 1026)"}};
    for (const auto &c : cases) {
        // The raw bytes are read to pin down the layout: the id in bytes 0 and 1, a marker in byte
        // 2, and the name from byte 3. Record 22, for example, starts at byte 968.
        const uint8_t *r = bytes + 44 * c.index;
        uint16_t id;
        std::memcpy(&id, r, 2);
        EXPECT_EQ(id, c.id);
        EXPECT_STREQ(reinterpret_cast<const char *>(r + 3), c.name);
    }
    for (int i = 0; i < 36; ++i) {
        const uint8_t *r = bytes + 44 * i;
        EXPECT_EQ(r[2], 'x');
        size_t len = std::strlen(reinterpret_cast<const char *>(r + 3));
        // Starts at the terminator and runs to the end of the record. The name field has 41 bytes,
        // so a name can have at most 40 characters.
        for (size_t k = 3 + len; k < 44; ++k) EXPECT_EQ(r[k], 0) << i;
    }
}

TEST(GenInitTable, Slices) {
    // uudecode
    EXPECT_EQ(GenInit[0x20], 0);
    // In uuencode a value is the character minus 0x20, so 0x5F gives 63. The grave accent 0x60 is
    // a second way to write 0, and 255 marks characters outside the alphabet.
    EXPECT_EQ(GenInit[0x5F], 63);
    EXPECT_EQ(GenInit[0x60], 0);
    EXPECT_EQ(GenInit[0x61], 255);
    EXPECT_EQ(GenInit[0x1F], 255);
    // xxdecode
    EXPECT_EQ(GenInit[128 + '+'], 0);
    // The xxencode alphabet runs '+', '-', digits, capitals, small letters. The digits start at 2,
    // 'A' follows at 12, 'a' at 38, and 'z' ends at 63.
    EXPECT_EQ(GenInit[128 + '-'], 1);
    EXPECT_EQ(GenInit[128 + '0'], 2);
    EXPECT_EQ(GenInit[128 + 'A'], 12);
    EXPECT_EQ(GenInit[128 + 'z'], 63);
    EXPECT_EQ(GenInit[128 + ' '], 255);
    // base64
    EXPECT_EQ(GenInit[256 + 'A'], 0);
    EXPECT_EQ(GenInit[256 + 'a'], 26);
    EXPECT_EQ(GenInit[256 + '0'], 52);
    EXPECT_EQ(GenInit[256 + '+'], 62);
    EXPECT_EQ(GenInit[256 + '/'], 63);
    // The padding character carries no value and is marked like any character outside the
    // alphabet, so a decoder has to deal with it separately.
    EXPECT_EQ(GenInit[256 + '='], 255);
    int valid = 0;
    for (int c = 0; c < 128; ++c) valid += GenInit[256 + c] != 255;
    // Together with the samples above, a count of exactly 64 rules out stray characters being
    // accepted as base64.
    EXPECT_EQ(valid, 64);
    // UTF-8 masks and lengths
    const uint8_t masks[8] = {0x00, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
    // The mask index is the sequence length, and the mask keeps the payload bits of the lead byte.
    // A 2-byte sequence keeps five bits, hence 0x1F at index 2.
    EXPECT_EQ(std::memcmp(GenInit + 384, masks, 8), 0);
    // The length table is indexed by the byte minus 0x80, so 0xC0 is found at 0x40. A length of 0
    // marks bytes that cannot start a sequence: the continuation bytes, 0xFE and 0xFF.
    EXPECT_EQ(GenInit[392 + 0x00], 0);   // 0x80
    EXPECT_EQ(GenInit[392 + 0x3F], 0);   // 0xBF
    EXPECT_EQ(GenInit[392 + 0x40], 2);   // 0xC0
    EXPECT_EQ(GenInit[392 + 0x60], 3);   // 0xE0
    EXPECT_EQ(GenInit[392 + 0x70], 4);   // 0xF0
    EXPECT_EQ(GenInit[392 + 0x78], 5);   // 0xF8
    EXPECT_EQ(GenInit[392 + 0x7C], 6);   // 0xFC
    EXPECT_EQ(GenInit[392 + 0x7D], 6);   // 0xFD
    EXPECT_EQ(GenInit[392 + 0x7E], 0);   // 0xFE
    EXPECT_EQ(GenInit[392 + 0x7F], 0);   // 0xFF
    // keyword records
    const char *words[] = {"mime-version:", "content-type:", "content-transfer-encoding:",
                           "content-disposition:", "name=", "boundary=", "base64",
                           "quoted-printable"};
    for (int k = 0; k < 8; ++k) {
        // A record is 32 bytes: a length byte, the lower-case text, then zeros. The longest word,
        // "content-transfer-encoding:", has 26 characters and leaves 5 zero bytes.
        const uint8_t *rec = GenInit + 520 + 32 * k;
        EXPECT_EQ(rec[0], std::strlen(words[k]));
        EXPECT_STREQ(reinterpret_cast<const char *>(rec + 1), words[k]);
        for (size_t i = 1 + rec[0]; i < 32; ++i) EXPECT_EQ(rec[i], 0);
    }
}

}  // namespace
