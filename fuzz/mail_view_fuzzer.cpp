/*
 * mail_view_fuzzer.cpp - the host kit's mail view on hostile mail.
 *
 * The input is a mail file (hostile header lines, broken encoded words,
 * unknown charsets, deep nesting); its first byte chooses the reading: how
 * many breaks end a read (the view pauses reads of its own for base64
 * bodies), and whether the first header line is repeated into a header of
 * 100,000 characters.  The file is read through the loaded filter, as a
 * host reads it.  Oracles:
 *   - the text, the header fields, the attachment names and the names of
 *     the sets the text parts were read with are valid UTF-8;
 *   - every attachment name, made safe as vstext makes it, is one plain
 *     entry of the output folder (no separator, not "." or "..");
 *   - the first 64 bytes, taken as the text of a well-formed encoded word
 *     (in UTF-8 when they are valid UTF-8, else ISO-8859-1; B and Q), decode
 *     as GMime decodes the same word.
 */
#include <gmime/gmime.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mail_headers.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/mail_view.h"
#include "vs_text/reading/output_folder.h"

namespace {

using vs_text::hostkit::FileIo;
using vs_text::hostkit::MailView;

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "oracle broken: %s\n", what);
        std::abort();
    }
}

bool IsValidUtf8(const std::string &text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < length; ++k) {
            unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

const vs_text::hostkit::FilterLibrary &Library() {
    static std::unique_ptr<vs_text::hostkit::FilterLibrary> library = [] {
        vs_text::hostkit::LibraryOptions options;
        options.path = VS_TEXT_FUZZ_FILTER;
        return vs_text::hostkit::FilterLibrary::Load(options);
    }();
    return *library;
}

std::string Base64(const std::string &bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::string QText(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "=%02X", c);
            out += hex;
        }
    }
    return out;
}

// Words without control characters: GMime turns some of them into spaces.
bool Printable(const std::string &bytes) {
    for (unsigned char c : bytes)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

void CheckEncodedWord(const uint8_t *data, size_t size) {
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
    std::string bytes(reinterpret_cast<const char *>(data), std::min<size_t>(size, 64));
    if (bytes.empty() || !Printable(bytes)) return;
    const char *charset = IsValidUtf8(bytes) ? "utf-8" : "iso-8859-1";
    if (std::strcmp(charset, "iso-8859-1") == 0)
        for (unsigned char c : bytes)
            if (c >= 0x80 && c < 0xA0) return;  // not printable in ISO-8859-1
    for (const std::string &word : {std::string("=?") + charset + "?B?" + Base64(bytes) + "?=",
                                    std::string("=?") + charset + "?Q?" + QText(bytes) + "?="}) {
        std::string ours = vs_text::hostkit::detail::DecodeHeaderText(word);
        char *theirs = g_mime_utils_header_decode_text(g_mime_parser_options_get_default(), word.c_str());
        bool same = theirs && ours == theirs;
        if (!same) std::fprintf(stderr, "word %s: ours '%s', GMime's '%s'\n", word.c_str(), ours.c_str(), theirs);
        g_free(theirs);
        Check(same, "a well-formed encoded word decodes as GMime decodes it");
    }
}

// The mail as a file the filter can read: an anonymous file in memory.
std::unique_ptr<FileIo> FileOf(const std::string &bytes) {
    int fd = memfd_create("mail", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (!vs_text::hostkit::WriteFully(fd, bytes.data(), bytes.size()) || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    std::unique_ptr<FileIo> file = FileIo::FromDescriptor(fd, "mail");
    close(fd);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    CheckEncodedWord(data + 1, size - 1);
    uint8_t choice = data[0];
    std::string mail(reinterpret_cast<const char *>(data + 1), size - 1);
    if (choice & 0x80) {
        // A header of 100,000 characters: the first line said again and again.
        size_t end = mail.find('\n');
        std::string first = mail.substr(0, end == std::string::npos ? mail.size() : end);
        if (!first.empty()) {
            std::string longer;
            while (longer.size() < 100000) longer += first + " ";
            mail = longer + mail.substr(first.size());
        }
    }
    vs_text::hostkit::ReadPolicy policy;
    policy.breaksPerRead = choice & 0x03;
    vs_text::hostkit::MailViewOptions options;
    options.rawHeaders = (choice & 0x04) != 0;
    std::unique_ptr<FileIo> file = FileOf(mail);
    vs_text::hostkit::StringSink sink;
    MailView view(&sink, options);
    vs_text::hostkit::Document document(Library(), file->io(), VW_TYPE_TEXT_MAIL, "", view);
    view.start(document.charSet());
    view.readToEnd(document, policy);
    view.finish();

    Check(IsValidUtf8(sink.text), "the text is valid UTF-8");
    for (const auto *field : {&view.mailFields().from, &view.mailFields().subject, &view.mailFields().date})
        Check(!*field || IsValidUtf8(**field), "the header fields are valid UTF-8");
    for (const auto &part : view.textParts()) Check(IsValidUtf8(part.readWith), "the set names are valid UTF-8");
    for (const auto &attachment : view.attachments()) {
        Check(IsValidUtf8(attachment.name), "the attachment names are valid UTF-8");
        std::string safe = vs_text::reading::SafeAttachmentName(attachment.name, attachment.index);
        Check(!safe.empty() && safe != "." && safe != ".." && safe.find('/') == std::string::npos &&
                  safe.find('\0') == std::string::npos,
              "an attachment is written as an entry of the output folder");
        Check(attachment.embedded || attachment.bodyStart < 0 ||
                  (static_cast<uint64_t>(attachment.bodyStart) <= mail.size() && attachment.lines.empty()),
              "a part's body starts inside the mail, and its lines are kept only when its start is not known");
        if (attachment.embedded && choice & 0x08) {
            // Reading it must not crash whatever the block holds.
            try {
                auto embedded = document.openEmbedded(attachment.position, attachment.flags);
                char buffer[4096];
                while (embedded->read(buffer, sizeof buffer) > 0) {
                }
            } catch (const vs_text::hostkit::DocumentError &) {
            }
        }
    }
    return 0;
}
