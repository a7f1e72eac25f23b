/*
 * text_spool.h - where the text of one extracted record waits for its turn
 * in the output.
 *
 * Records leave in the order of the input, so a worker that finishes early
 * holds its record until the ones before it are written.  A TextSpool keeps
 * the text already escaped for a JSON string (or, in the UTF-8 form, for a
 * consumer that makes no JSON, as it came): in memory up to kMemoryLimit
 * bytes, beyond that in an unnamed temporary file, so a worker's memory does
 * not grow with the size of its document.  The collector hands it UTF-8 in
 * pieces that may end inside a character; for escaping, the last incomplete
 * sequence of a piece is kept back and joined to the next.
 */
#ifndef VS_TEXT_READING_TEXT_SPOOL_H
#define VS_TEXT_READING_TEXT_SPOOL_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vs_text/hostkit/text_collector.h"

namespace vs_text::reading {

class TextSpool : public vs_text::hostkit::TextSink {
public:
    static constexpr size_t kMemoryLimit = 4 * 1024 * 1024;

    // What the spool holds: the text escaped for a JSON string, or its bytes
    // as the collector gave them (which may hold bytes that are no UTF-8:
    // the reader makes of them what the escaping would, U+FFFD).
    enum class Form { JsonEscaped, Utf8 };

    // expectedBytes: about how much text is coming (the document's size),
    // reserved at once so that the text is not copied as it grows; 0: unknown.
    explicit TextSpool(uint64_t expectedBytes = 0, Form form = Form::JsonEscaped);
    ~TextSpool() override;
    TextSpool(const TextSpool &) = delete;
    TextSpool &operator=(const TextSpool &) = delete;

    // Takes a piece of text; false when the temporary file cannot be written.
    bool write(std::string_view utf8) override;
    // Ends the text: a sequence still kept back is malformed and escaped as such.
    void finish();
    Form form() const { return form_; }
    // Hands the text, in its form, to out in pieces, in order; false when
    // out refused a piece or the temporary file could not be read.
    bool copyTo(const std::function<bool(std::string_view)> &out) const;
    // The text, in its form, as one string.
    std::string contents() const;
    uint64_t size() const { return fileBytes_ + memory_.size(); }
    // The text, in its form, when all of it is in memory (valid while the
    // spool lives and takes no more text); false once it spilled to the file.
    bool inMemory(std::string_view &text) const {
        if (fd_ >= 0) return false;
        text = memory_;
        return true;
    }

private:
    bool spill();

    Form form_;
    std::string memory_;  // text not in the file
    std::string carry_;   // the start of a character split between pieces
    int fd_ = -1;         // the temporary file, once memory_ grew too large
    uint64_t fileBytes_ = 0;
};

// A TextSink writing the UTF-8 text as it is into a file of --text-dir.
class TextFileSink : public vs_text::hostkit::TextSink {
public:
    explicit TextFileSink(int fd) : fd_(fd) {}
    bool write(std::string_view utf8) override;
    uint64_t bytes() const { return bytes_; }

private:
    int fd_;
    uint64_t bytes_ = 0;
};

}  // namespace vs_text::reading

#endif
