/*
 * document.cpp - Document and EmbeddedFile: one filter instance, its output
 * routines, its reads and its sub-streams.
 *
 * The output routines are plain functions.  The filter passes the two user
 * values back with every call; together they hold the Document's address
 * (low and high 32 bits), which is how a call finds its document.
 *
 * Every character of a document passes through the OutChar routine, so there
 * are four of them: the general one, which calls the handler's onChar, and
 * one per kind of character set (single bytes, double-byte codes, UTF-16
 * units) that writes into the handler's DirectChars with the decoder's inline
 * form for that kind.  Which one is installed follows the handler's answer to
 * directChars(), asked again at every read and after every tag.
 */
#include "vs_text/hostkit/document.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vs_text::hostkit {

namespace {

uint32_t LowHalf(const void *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu);
}
uint32_t HighHalf(const void *p) {
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32);
}

}  // namespace

// The ten output routines the filter calls.
struct OutputRoutines {
    static Document &Doc(uint32_t user1, uint32_t user2) {
        uint64_t address = (static_cast<uint64_t>(user2) << 32) | user1;
        return *reinterpret_cast<Document *>(static_cast<uintptr_t>(address));
    }
    static int32_t Char(uint32_t code, uint32_t u1, uint32_t u2) {
        Doc(u1, u2).handler_.onChar(code);
        return 0;
    }
    // A direct routine.  Assumes: direct_ is the handler's DirectChars, its
    // decoder is of the kind TryPut serves and its table one that serves
    // that decoder (chooseCharRoutine installs it only then, the handler
    // changes both together, and the slow path takes the table again after
    // the general put, which is where a UTF-16 decoder switches tables);
    // end has kMaxBytesPerCode bytes of room before the buffer's end, since
    // limit lies that far before it and is checked after every code.  The
    // rare cases leave by tail calls, so the common path saves no registers.
    // Aligned to a cache line, since it runs once per character: its common
    // path (under 64 bytes) then lies in one line.  Left where the linker put
    // it, it moved a run's time by 5 % either way; at a 32-byte boundary that
    // was 32 bytes into a line, the single-byte one crossed into the next
    // line and windows-1252 took a tenth longer than one line above.
    template <char *(*TryPut)(const DirectChars &, uint32_t, char *)>
    [[gnu::aligned(64)]] static int32_t DirectChar(uint32_t code, uint32_t u1, uint32_t u2) {
        Document &doc = Doc(u1, u2);
        DirectChars &d = *doc.direct_;
        assert(d.decoder->tableServes(d.table));
        char *end = TryPut(d, code, d.end);
        if (end == nullptr) [[unlikely]]
            return DirectCharSlowly(doc, code);
        d.end = end;
        if (end >= d.limit) [[unlikely]]
            return DrainDirectChars(doc);
        return 0;
    }
    [[gnu::noinline]] static int32_t DirectCharSlowly(Document &doc, uint32_t code) {
        DirectChars &d = *doc.direct_;
        d.end = d.decoder->put(code, d.end);
        d.table = d.decoder->directTable();  // a UTF-16 surrogate switches it
        if (d.end >= d.limit) doc.handler_.drainDirectChars();
        return 0;
    }
    [[gnu::noinline]] static int32_t DrainDirectChars(Document &doc) {
        doc.handler_.drainDirectChars();
        return 0;
    }
    // Every kind is read from the table beside the buffer.
    static char *PutByte(const DirectChars &d, uint32_t code, char *out) {
        return CharSetDecoder::PutByteFrom(d.table, code, out);
    }
    static char *TryPutPair(const DirectChars &d, uint32_t code, char *out) {
        return CharSetDecoder::TryPutPairFrom(d.table, code, out);
    }
    static char *TryPutUnit(const DirectChars &d, uint32_t code, char *out) {
        return CharSetDecoder::TryPutUnitFrom(d.table, code, out);
    }
    static int32_t SpecialChar(uint32_t code, uint32_t u1, uint32_t u2) {
        Doc(u1, u2).handler_.onSpecialChar(code);
        return 0;
    }
    static int32_t Break(uint32_t type, uint32_t arg, uint32_t u1, uint32_t u2) {
        return Doc(u1, u2).answerBreak(type, arg);
    }
    static int32_t SectionType(uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
        Doc(u1, u2).handler_.onSectionType(a, b, c);
        return 0;
    }
    static int32_t BailOut(uint32_t code, uint32_t u1, uint32_t u2) {
        Doc(u1, u2).handler_.onBailOut(code);
        return 0;
    }
    static int32_t TagBegin(uint32_t type, uint32_t id, const void *data, uint32_t u1, uint32_t u2) {
        Document &doc = Doc(u1, u2);
        doc.handler_.onTagBegin(type, id, data);
        doc.chooseCharRoutine();
        return 0;
    }
    static int32_t TagEnd(uint32_t type, uint32_t id, uint32_t u1, uint32_t u2) {
        Document &doc = Doc(u1, u2);
        doc.handler_.onTagEnd(type, id);
        doc.chooseCharRoutine();
        return 0;
    }
    static int32_t SetMode(uint32_t mode, uint32_t value, uint32_t u1, uint32_t u2) {
        Doc(u1, u2).handler_.onSetMode(mode, value);
        return 0;
    }
    static int32_t GetValue(uint32_t *out, uint32_t u1, uint32_t u2) {
        Document &doc = Doc(u1, u2);
        uint32_t value = doc.nextValue_++;
        if (out) *out = value;
        doc.handler_.onGetValue(value);
        return 0;
    }
    static int32_t Control(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
        Doc(u1, u2).handler_.onControl(kind, a, b, c);
        return 0;
    }
};

Document::Document(const FilterLibrary &library, IoObject *io, int fileId, const std::string &fileName,
                   OutputHandler &handler)
    : rt_(library.routines()), handler_(handler), io_(io), fileId_(fileId),
      saved_(library.saveAreaSize()) {
    proc_ = rt_.allocProc();
    if (!proc_) throw DocumentError("the filter could not allocate a stream (out of memory)");
    uint32_t handleOut = 0;
    rt_.localUp(0, &handleOut, proc_);
    installRoutines();
    rt_.setUser(LowHalf(this), HighHalf(this), proc_);
    if (rt_.streamOpen(io, fileId, fileName.c_str(), &info_, proc_) != 0) {
        rt_.localDown(0, &handleOut, proc_);
        rt_.freeProc(proc_);
        throw DocumentError("the filter could not open the stream (out of memory)");
    }
    open_ = true;
    rt_.streamSection(nullptr, proc_);
    rt_.getData(saved_.data(), proc_);
}

Document::~Document() {
    while (!embedded_.empty()) embedded_.back()->close();
    if (open_) rt_.streamClose(nullptr, proc_);
    uint32_t handleOut = 0;
    rt_.localDown(0, &handleOut, proc_);
    rt_.freeProc(proc_);
}

void Document::installRoutines() {
    auto install = [this](int id, auto routine) {
        rt_.setSoRtn(id, reinterpret_cast<VwRoutine>(routine), proc_);
    };
    charRoutine_ = reinterpret_cast<VwRoutine>(&OutputRoutines::Char);
    install(VW_OUT_CHAR, &OutputRoutines::Char);
    install(VW_OUT_SPECIAL_CHAR, &OutputRoutines::SpecialChar);
    install(VW_OUT_BREAK, &OutputRoutines::Break);
    install(VW_OUT_SECTION_TYPE, &OutputRoutines::SectionType);
    install(VW_OUT_BAIL_OUT, &OutputRoutines::BailOut);
    install(VW_OUT_TAG_BEGIN, &OutputRoutines::TagBegin);
    install(VW_OUT_TAG_END, &OutputRoutines::TagEnd);
    install(VW_OUT_SET_MODE, &OutputRoutines::SetMode);
    install(VW_OUT_GET_VALUE, &OutputRoutines::GetValue);
    install(VW_OUT_CONTROL, &OutputRoutines::Control);
}

void Document::chooseCharRoutine() {
    DirectChars *direct = handler_.directChars();
    VwRoutine routine = reinterpret_cast<VwRoutine>(&OutputRoutines::Char);
    if (direct && direct->decoder) {
        switch (direct->decoder->kind()) {
        case CharSetKind::SingleByte:
        case CharSetKind::Unknown:
            routine = reinterpret_cast<VwRoutine>(&OutputRoutines::DirectChar<OutputRoutines::PutByte>);
            break;
        case CharSetKind::DoubleByte:
            routine = reinterpret_cast<VwRoutine>(&OutputRoutines::DirectChar<OutputRoutines::TryPutPair>);
            break;
        case CharSetKind::Utf16:
            routine = reinterpret_cast<VwRoutine>(&OutputRoutines::DirectChar<OutputRoutines::TryPutUnit>);
            break;
        case CharSetKind::Iso2022Jp:  // a converter call per byte: onChar
        case CharSetKind::Composing:  // a letter waits for its accents: onChar
            break;
        }
    }
    // A handler that set the decoder alone (DirectChars::use is the way)
    // gets its table here; one that switches decoders within a read must
    // call use, as the document does not look again until the next tag.
    if (direct && direct->decoder) direct->use(direct->decoder);
    direct_ = direct;
    if (routine != charRoutine_) {
        rt_.setSoRtn(VW_OUT_CHAR, routine, proc_);
        charRoutine_ = routine;
    }
}

int32_t Document::answerBreak(uint32_t type, uint32_t arg) {
    int32_t answer = 0;
    lastBreak_ = type & 0xFFFF;
    if ((type & 0xFFFF) == VW_BREAK_END_OF_INPUT) {
        ended_ = true;
        answer = 1;
    } else if (handler_.wantsStop()) {
        ended_ = true;
        answer = 1;
    } else if (breaksPerRead_ != 0 && ++breaksThisRead_ >= breaksPerRead_) {
        answer = 1;
    } else if (handler_.wantsPause()) {
        answer = 1;
    } else if (stopping_ && inputAtStop()) {
        answer = 1;
    }
    if (answer == 1) answeredOne_ = true;
    handler_.onBreak(type, arg, answer);
    return answer;
}

void Document::keepCopy() {
    rt_.streamTell(nullptr, proc_);
    rt_.getData(saved_.data(), proc_);
}

void Document::restoreCopy() {
    rt_.setData(saved_.data(), proc_);
    rt_.streamSeek(nullptr, proc_);
    inputMoved_ = false;
}

bool Document::read(const ReadPolicy &policy) {
    if (ended_) return false;
    if (policy.breaksPerRead != 0 || inputMoved_) restoreCopy();
    breaksPerRead_ = policy.breaksPerRead;
    breaksThisRead_ = 0;
    answeredOne_ = false;
    ++reads_;
    chooseCharRoutine();
    rt_.streamRead(nullptr, proc_);
    // A read that returns without a break we ended has nothing more to give.
    if (!answeredOne_) ended_ = true;
    if (!ended_) keepCopy();
    return !ended_;
}

void Document::readToEnd(const ReadPolicy &policy) {
    while (read(policy)) {
    }
}

// The filter's position never passes the input's (the bytes it has taken
// from the object): while the input is short of the stop, so is the stream.
bool Document::inputAtStop() const {
    uint32_t inputPos = 0;
    return io_->tell(io_, &inputPos) != 0 || inputPos >= stopInputAt_;
}

bool Document::readTo(uint32_t target) {
    stopping_ = true;
    stopInputAt_ = target;
    while (!ended_ && position() < target) read();
    stopping_ = false;
    return !ended_;
}

uint32_t Document::position() const {
    uint32_t pos = 0;
    std::memcpy(&pos, saved_.data(), sizeof pos);  // the save area begins with it
    return pos;
}

void Document::resumeFrom(const std::vector<unsigned char> &area) {
    if (area.size() != saved_.size()) throw DocumentError("a save area of another size");
    saved_ = area;
    restoreCopy();
    ended_ = false;
}

std::unique_ptr<EmbeddedFile> Document::openEmbedded(uint32_t position, uint32_t flags) {
    if (!rt_.doSpecial) throw DocumentError("this filter library cannot open embedded files");
    IoObject *io = nullptr;
    rt_.doSpecial(0, position, &io, flags, 0, 0, proc_);
    inputMoved_ = true;
    if (!io) throw DocumentError("the filter could not open the embedded file (out of memory)");
    std::unique_ptr<EmbeddedFile> file(new EmbeddedFile(this, io));
    embedded_.push_back(file.get());
    return file;
}

void Document::forget(EmbeddedFile *file) {
    embedded_.erase(std::remove(embedded_.begin(), embedded_.end(), file), embedded_.end());
}

EmbeddedFile::~EmbeddedFile() { close(); }

void EmbeddedFile::close() {
    if (!io_) return;
    if (io_->close) io_->close(io_);
    io_ = nullptr;
    owner_->forget(this);
}

size_t EmbeddedFile::read(void *buffer, size_t count) {
    if (!io_ || !io_->read) throw DocumentError("the embedded file is closed");
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(count, 0x7FFFFFFF));
    uint32_t got = 0;
    if (io_->read(io_, buffer, want, &got) != 0) throw DocumentError("the filter could not decode the embedded file");
    owner_->inputMoved_ = true;
    if (got == 0 && want != 0) {
        // The end: the data's own, or where the filter had to stop.
        uint32_t cut = 0;
        if (io_->getInfo && io_->getInfo(io_, VW_UUE_INFO_CUT, &cut) == 0 && cut != 0)
            throw DocumentError("the embedded file goes on past what the filter can decode (4 GiB, or memory ran out)");
    }
    return std::min<size_t>(got, want);
}

std::string EmbeddedFile::embeddedName() const {
    char name[VW_UUE_NAME_SIZE] = {};
    if (!io_ || !io_->getInfo || io_->getInfo(io_, VW_UUE_INFO_FULL_NAME, name) != 0) return {};
    return std::string(name, ::strnlen(name, sizeof name - 1));
}

}  // namespace vs_text::hostkit
