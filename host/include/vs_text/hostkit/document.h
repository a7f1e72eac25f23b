/*
 * document.h - driving the filter over one file.
 *
 * A Document owns one filter instance (TextProc) from VwAllocProc to
 * VwFreeProc.  It installs the ten output routines the filter calls and
 * forwards each call to an OutputHandler, answers breaks by its policy, and
 * keeps a copy of the save area after every read, so that it can go back to
 * it (chunked reading, or reading on after an embedded file moved the input).
 *
 * Break answers: 1 to the end of input (type 2), which the Unicode and EBCDIC
 * readers repeat until they get it; 0 to every other break by default, so one
 * read covers the whole document.  ReadPolicy::breaksPerRead ends a read
 * after that many breaks instead, and the next read resumes from the saved
 * copy (VwSetData, VwStreamSeek): the output must be the same.
 *
 * An EmbeddedFile is the sub-stream VwDoSpecial opens for an encoded block.
 * It shares the document's input, so it lives on the document's thread and is
 * closed (at the latest by the document) before the stream is.
 */
#ifndef VS_TEXT_HOSTKIT_DOCUMENT_H
#define VS_TEXT_HOSTKIT_DOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A buffer a handler lets the document write the text's characters into:
// the document then installs, for the decoder's kind of character set, an
// output routine that converts each code and copies its bytes to end itself,
// without a virtual call per character.
struct DirectChars {
    CharSetDecoder *decoder = nullptr;  // the stream's codes to UTF-8; set through use()
    char *end = nullptr;                // where the next code's bytes go; kMaxBytesPerCode bytes of room
    char *limit = nullptr;              // once end reaches it, drainDirectChars() is called
    const void *table = nullptr;        // decoder->directTable(), kept beside end: a code then
                                        // costs one dependent load less than through the decoder;
                                        // the document takes it again where a UTF-16 decoder
                                        // switches it (CharSetDecoder::tableServes)

    // Has the document convert with decoder from the next code on (also in
    // the middle of a read, where the document cannot look again).
    void use(CharSetDecoder *with) {
        decoder = with;
        table = with ? with->directTable() : nullptr;
    }
};

// The filter's output, one virtual per output routine.  Called on the thread
// that reads; none may throw, since the call comes from inside the filter.
class OutputHandler {
public:
    virtual ~OutputHandler() = default;
    virtual void onChar(uint32_t /*code*/) {}
    virtual void onSpecialChar(uint32_t /*code*/) {}
    // answer: what the document answered; 1 ends the read.
    virtual void onBreak(uint32_t /*type*/, uint32_t /*arg*/, int32_t /*answer*/) {}
    virtual void onSectionType(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    virtual void onBailOut(uint32_t /*code*/) {}
    virtual void onTagBegin(uint32_t /*tagType*/, uint32_t /*tagId*/, const void * /*data*/) {}
    virtual void onTagEnd(uint32_t /*tagType*/, uint32_t /*tagId*/) {}
    virtual void onSetMode(uint32_t /*mode*/, uint32_t /*value*/) {}
    // value: what the document stored for the filter.
    virtual void onGetValue(uint32_t /*value*/) {}
    virtual void onControl(uint32_t /*kind*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    // True once the handler cannot take more (its output failed): the
    // document then ends the read at the next break and reads no further.
    virtual bool wantsStop() const { return false; }
    // True when the handler needs the read to end at the next break so that
    // it can work between reads (open an embedded file); the next read goes
    // on from there.
    virtual bool wantsPause() const { return false; }
    // The buffer the document may write characters into itself instead of
    // calling onChar, or null.  Asked at the start of every read and after
    // every tag begin and end, so a handler that sends the characters of a
    // tagged run elsewhere answers null during the run.  (The filter sends a
    // tagged run as whole lines, and looks its character routine up again
    // for every line.)
    virtual DirectChars *directChars() { return nullptr; }
    // A direct character routine found end at or past limit: make room.
    virtual void drainDirectChars() {}
};

struct ReadPolicy {
    unsigned breaksPerRead = 0;  // 0: the whole document in one read
};

class Document;

class EmbeddedFile {
public:
    ~EmbeddedFile();
    EmbeddedFile(const EmbeddedFile &) = delete;
    EmbeddedFile &operator=(const EmbeddedFile &) = delete;

    // Reads up to count bytes of the decoded file; 0 at its end.
    // Throws DocumentError when the sub-stream fails, and at the end when
    // the filter could not decode all of the file: never a silent cut.
    size_t read(void *buffer, size_t count);
    // The name the encoded data gives itself (UueGetInfo id 6; empty for a
    // MIME part, whose name is in the marker).
    std::string embeddedName() const;

private:
    friend class Document;
    EmbeddedFile(Document *owner, IoObject *io) : owner_(owner), io_(io) {}
    void close();

    Document *owner_;
    IoObject *io_;
};

class Document {
public:
    // Opens the stream: fileId is the file type, fileName the name the filter
    // derives the names of part files from ("" for none).  Throws DocumentError.
    Document(const FilterLibrary &library, IoObject *io, int fileId, const std::string &fileName,
             OutputHandler &handler);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    int fileId() const { return fileId_; }
    // The character set the text is in: the one the open reported, or the
    // one convertIn named.
    uint32_t charSet() const { return convertIn_ != 0 ? convertIn_ : info_.charSet; }
    // The character set the open reported.
    uint32_t filterCharSet() const { return info_.charSet; }
    // Has the text read in another single-byte set than the open reported
    // (an id NamedCharSetId gave, for a file of an 8-bit type whose bytes
    // the filter passes on as they are); 0 goes back to the reported one.
    // Before the handler starts, as charSet() tells it what to convert with.
    void convertIn(uint32_t charSetId) { convertIn_ = charSetId; }
    bool atEnd() const { return ended_; }
    unsigned readCount() const { return reads_; }

    // One VwStreamRead; false once the end of input has been reached.
    bool read(const ReadPolicy &policy = {});
    void readToEnd(const ReadPolicy &policy = {});

    // Reads until the stream stands at position or beyond (a line is never
    // split: the last line read is the one that reaches it), or to the end
    // of input.  Between breaks the filter's input may run ahead of its
    // position: the reads end early only once the input has come near
    // position, so a far target costs no more than readToEnd.  Returns false
    // once the end of input has been reached.
    bool readTo(uint32_t position);

    // Where the next read begins: the position kept with the save area
    // after the last read (0 or the length of a signature after the open).
    uint32_t position() const;

    // The type of the last break the filter sent (VW_BREAK_*), 0 before any.
    uint32_t lastBreakType() const { return lastBreak_; }

    // The save area kept after the last read, as the filter gave it.
    const std::vector<unsigned char> &saveArea() const { return saved_; }

    // Makes area the state the next read starts from and moves the input to
    // its position.  area must have the library's save-area size and be one
    // of this stream's, or one adopted for it (save_area.h in the kit).
    void resumeFrom(const std::vector<unsigned char> &area);

    // Opens the encoded block a marker reported (OutControl 193: its position
    // and flags word).  Throws DocumentError when the filter cannot.
    std::unique_ptr<EmbeddedFile> openEmbedded(uint32_t position, uint32_t flags);

private:
    friend class EmbeddedFile;
    friend struct OutputRoutines;

    int32_t answerBreak(uint32_t type, uint32_t arg);
    bool inputAtStop() const;
    void installRoutines();
    void chooseCharRoutine();
    void keepCopy();
    void restoreCopy();
    void forget(EmbeddedFile *file);

    const FilterRoutines &rt_;
    OutputHandler &handler_;
    IoObject *io_;                    // the host's object the stream reads
    DirectChars *direct_ = nullptr;   // what the direct character routine writes to
    VwRoutine charRoutine_ = nullptr; // the routine installed for OutChar
    TextProc *proc_ = nullptr;
    int fileId_;
    FilterInfo info_{};
    uint32_t convertIn_ = 0;  // see convertIn
    std::vector<unsigned char> saved_;  // the save area after the last read
    bool open_ = false;
    bool ended_ = false;
    bool inputMoved_ = false;      // an embedded file moved the shared input
    bool answeredOne_ = false;     // the current read was ended by us
    unsigned breaksThisRead_ = 0;
    unsigned breaksPerRead_ = 0;
    unsigned reads_ = 0;
    uint32_t lastBreak_ = 0;
    bool stopping_ = false;        // readTo: end the read at the next line break
    uint32_t stopInputAt_ = 0;     // readTo: stop once the input stands here
    uint32_t nextValue_ = 1;       // what OutGetValue stores, one per marker
    std::vector<EmbeddedFile *> embedded_;
};

}  // namespace vs_text::hostkit

#endif
