/*
 * tnef_files.cpp - the files and body a TNEF attachment carries, as
 * attachment entries and text, and the reader of one such file.
 *
 * The stream is read whole (at most kMaxTnefStream bytes) and parsed by the
 * kit (tnef.h); a file's reader parses the stream again and gives the
 * file's bytes, so that every caller reads a file through its entry alone,
 * in this process or after reopening the input.
 */
#include "vs_text/reading/tnef_files.h"

#include <algorithm>
#include <cstring>

#include "vs_text/hostkit/tnef.h"
#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

// Text with its line ends (CRLF, a lone CR) made "\n", and ended by one.
std::string TextLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

class TnefFileReader final : public AttachmentReader {
public:
    explicit TnefFileReader(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t read(void *buffer, size_t count) override {
        size_t n = std::min(count, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    size_t at_ = 0;
};

}  // namespace

std::optional<TnefExpansion> ExpandTnef(const AttachmentEntry &stream, AttachmentReader &bytes) {
    if (stream.source.tnefFile >= 0 || !vs_text::hostkit::IsTnefPart(stream.contentType, stream.name))
        return std::nullopt;
    std::optional<std::string> whole = ReadWhole(bytes, kMaxTnefStream);
    if (!whole) return std::nullopt;
    std::optional<vs_text::hostkit::TnefContents> contents = vs_text::hostkit::ReadTnef(*whole);
    // One that carries nothing read here (its body in RTF alone) stays the
    // file it is, which a reader of RTF can still open.
    if (!contents || (contents->files.empty() && contents->body.empty())) return std::nullopt;
    TnefExpansion expansion;
    expansion.body = TextLines(contents->body);
    for (size_t i = 0; i < contents->files.size(); ++i) {
        AttachmentEntry file;
        file.name = std::move(contents->files[i].name);
        file.encoding = "tnef";
        file.contentType = "application/octet-stream";
        file.source = stream.source;
        file.source.tnefFile = static_cast<int>(i);
        expansion.files.push_back(std::move(file));
    }
    return expansion;
}

std::unique_ptr<AttachmentReader> OpenTnefFile(std::unique_ptr<AttachmentReader> stream, int file,
                                               const std::string &name) {
    std::optional<std::string> whole = ReadWhole(*stream, kMaxTnefStream);
    std::optional<vs_text::hostkit::TnefContents> contents;
    if (whole) contents = vs_text::hostkit::ReadTnef(*whole);
    if (!contents || file < 0 || static_cast<size_t>(file) >= contents->files.size())
        throw ReadingError("cannot read " + Quote(name) + ": its TNEF stream no longer holds it");
    return std::make_unique<TnefFileReader>(std::move(contents->files[static_cast<size_t>(file)].bytes));
}

}  // namespace vs_text::reading
