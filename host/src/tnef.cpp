/*
 * tnef.cpp - a TNEF stream's files and body, through libytnef.
 *
 * libytnef is opened with dlopen on the first stream (library_on_demand.h),
 * so that processes that never meet winmail.dat do not load it.  It parses
 * the whole stream in memory into a TNEFStruct: the message's attributes
 * (its body among them), its MAPI properties, and a list of attachments,
 * each with its attributes and properties.  Its headers #define BYTE, WORD
 * and DWORD, so they are included in this file only.
 *
 * Where a value stands in two places, the MAPI property wins, as Outlook
 * writes the down-level attribute for older readers: the long file name
 * (PR_ATTACH_LONG_FILENAME) before the 8.3 title, and for the data the
 * attachment's attAttachData, else PR_ATTACH_DATA_OBJ.  8-bit strings are
 * in the stream's OEM code page (attOemCodepage), windows-1252 when it
 * names none.
 *
 * The library runs in a child process made for each stream: it writes its
 * complaints about a damaged stream on standard output (where our text
 * goes), and a stream that trips one of its faults must end the child, not
 * the run.  The child sends back the values as it found them; the parent
 * checks what it got and converts the strings.
 */
#include "vs_text/hostkit/tnef.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "ascii_case.h"
#include "library_on_demand.h"
#include "part_charset.h"
#include "vs_text/hostkit/descriptors.h"

extern "C" {
#include <ytnef.h>
}

#ifndef VS_TEXT_YTNEF_SONAME
#define VS_TEXT_YTNEF_SONAME "libytnef.so.0"
#endif

namespace vs_text::hostkit {

namespace {

using detail::LibraryOnDemand;

// How long the child may parse one stream.
constexpr unsigned kChildSeconds = 30;

LibraryOnDemand &Ytnef() {
    static LibraryOnDemand library(VS_TEXT_YTNEF_SONAME);
    return library;
}

// The library's functions this file calls; all null when it cannot be loaded.
struct YtnefFunctions {
    decltype(&TNEFInitialize) initialize;
    decltype(&TNEFParseMemory) parseMemory;
    decltype(&TNEFFree) free;
    decltype(&MAPIFindProperty) findProperty;

    bool complete() const { return initialize && parseMemory && free && findProperty; }
};

const YtnefFunctions &Functions() {
    static const YtnefFunctions functions = [] {
        LibraryOnDemand &library = Ytnef();
        return YtnefFunctions{
            reinterpret_cast<decltype(&TNEFInitialize)>(library.Find("TNEFInitialize")),
            reinterpret_cast<decltype(&TNEFParseMemory)>(library.Find("TNEFParseMemory")),
            reinterpret_cast<decltype(&TNEFFree)>(library.Find("TNEFFree")),
            reinterpret_cast<decltype(&MAPIFindProperty)>(library.Find("MAPIFindProperty")),
        };
    }();
    return functions;
}

// A parsed stream, freed by the library that made it.
class ParsedTnef {
public:
    // The library leaves Debug as it finds it: zero, or it writes its
    // trace on standard output.
    explicit ParsedTnef(const YtnefFunctions &ytnef) : ytnef_(ytnef), tnef_() { ytnef_.initialize(&tnef_); }
    ~ParsedTnef() { ytnef_.free(&tnef_); }
    ParsedTnef(const ParsedTnef &) = delete;
    ParsedTnef &operator=(const ParsedTnef &) = delete;
    TNEFStruct *get() { return &tnef_; }

private:
    const YtnefFunctions &ytnef_;
    TNEFStruct tnef_;
};

std::string_view BytesOf(const variableLength &value) {
    if (!value.data || value.size <= 0) return {};
    return {reinterpret_cast<const char *>(value.data), static_cast<size_t>(value.size)};
}

// The number bytes hold, little-endian (at most 8 of them).
uint64_t LittleEndian(std::string_view bytes) {
    uint64_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// A property's value, null when the stream does not have it.
const variableLength *Property(const YtnefFunctions &ytnef, MAPIProps &props, ULONG type, ULONG id) {
    variableLength *value = ytnef.findProperty(&props, PROP_TAG(type, id));
    return value == MAPI_UNDEFINED ? nullptr : value;
}

// Strings end with a NUL (two for UTF-16) that is not part of the text.
std::string_view WithoutTerminator(std::string_view bytes, size_t unit) {
    while (bytes.size() >= unit && bytes.substr(bytes.size() - unit).find_first_not_of('\0') == std::string_view::npos)
        bytes.remove_suffix(unit);
    return bytes;
}

// ---- in the child: the parse, written out as it stands ----
//
// What the child sends its parent, numbers as 8 bytes little-endian:
//   code page, body (a text), count of files, then each file's name (a
//   text) and its data (length, bytes);
// a text is its form (0: in the code page, 1: UTF-16LE), length and bytes.
// The child converts no character: ICU's locks may be held by a thread of
// the parent that the fork did not copy.

enum TextForm : uint64_t { kCodePage = 0, kUtf16 = 1 };

void PutNumber(std::string &out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutBytes(std::string &out, std::string_view bytes) {
    PutNumber(out, bytes.size());
    out += bytes;
}

void PutText(std::string &out, TextForm form, std::string_view bytes) {
    PutNumber(out, form);
    PutBytes(out, WithoutTerminator(bytes, form == kUtf16 ? 2 : 1));
}

// A string property in either form; false when the stream has neither.
bool PutStringProperty(std::string &out, const YtnefFunctions &ytnef, MAPIProps &props, ULONG id) {
    if (const variableLength *value = Property(ytnef, props, PT_UNICODE, id)) {
        PutText(out, kUtf16, BytesOf(*value));
        return true;
    }
    if (const variableLength *value = Property(ytnef, props, PT_STRING8, id)) {
        PutText(out, kCodePage, BytesOf(*value));
        return true;
    }
    return false;
}

std::string_view DataOf(const YtnefFunctions &ytnef, Attachment &attachment) {
    std::string_view data = BytesOf(attachment.FileData);
    if (!data.empty()) return data;
    if (const variableLength *binary = Property(ytnef, attachment.MAPI, PT_BINARY, PR_ATTACH_DATA_OBJ))
        return BytesOf(*binary);
    if (const variableLength *object = Property(ytnef, attachment.MAPI, PT_OBJECT, PR_ATTACH_DATA_OBJ)) {
        // An object's value starts with the 16 bytes of its interface's id.
        data = BytesOf(*object);
        data.remove_prefix(std::min<size_t>(data.size(), 16));
    }
    return data;
}

// The parse of bytes as the child sends it; false when the library
// rejects them.
bool ParseOut(const YtnefFunctions &ytnef, std::string &bytes, std::string &out) {
    ParsedTnef parsed(ytnef);
    TNEFStruct &tnef = *parsed.get();
    if (ytnef.parseMemory(reinterpret_cast<BYTE *>(bytes.data()), static_cast<long>(bytes.size()), &tnef) != 0)
        return false;
    // The OEM code page is the first of the two little-endian words the
    // attribute holds.
    PutNumber(out, LittleEndian(BytesOf(tnef.CodePage).substr(0, 4)));
    if (!PutStringProperty(out, ytnef, tnef.MapiProperties, PR_BODY)) PutText(out, kCodePage, BytesOf(tnef.body));
    std::vector<Attachment *> files;
    // The first entry of the list is the library's own head, never a file.
    for (Attachment *a = tnef.starting_attach.next; a; a = a->next) files.push_back(a);
    PutNumber(out, files.size());
    for (Attachment *a : files) {
        if (!PutStringProperty(out, ytnef, a->MAPI, PR_ATTACH_LONG_FILENAME)) PutText(out, kCodePage, BytesOf(a->Title));
        PutBytes(out, DataOf(ytnef, *a));
    }
    return true;
}

// The child: its output goes nowhere (the library writes its complaints
// on standard output), a stream that keeps it busy is ended by the alarm,
// and whatever goes wrong ends only the child.
[[noreturn]] void RunChild(const YtnefFunctions &ytnef, std::string_view bytes, int to) {
    // Only its own end of the pipe stays open, so that no other thread's
    // child-to-parent pipe waits for this child to end.
    if (to > 3) ::close_range(3, static_cast<unsigned>(to) - 1, 0);
    ::close_range(static_cast<unsigned>(to) + 1, ~0u, 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0) ::_exit(2);
    ::alarm(kChildSeconds);
    try {
        std::string copy(bytes);  // the library takes a pointer it does not promise to leave alone
        std::string out;
        if (!ParseOut(ytnef, copy, out)) ::_exit(1);
        ::_exit(WriteFully(to, out.data(), out.size()) ? 0 : 2);
    } catch (...) {
        ::_exit(2);
    }
}

// ---- in the parent ----

// Reads what the child sent, bounds checked.
class Sent {
public:
    explicit Sent(std::string_view bytes) : rest_(bytes) {}
    std::optional<uint64_t> number() {
        if (rest_.size() < 8) return std::nullopt;
        uint64_t value = LittleEndian(rest_.substr(0, 8));
        rest_.remove_prefix(8);
        return value;
    }
    std::optional<std::string_view> bytes() {
        std::optional<uint64_t> length = number();
        if (!length || *length > rest_.size()) return std::nullopt;
        std::string_view value = rest_.substr(0, static_cast<size_t>(*length));
        rest_.remove_prefix(value.size());
        return value;
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

std::string Decode(std::string_view bytes, const std::string &icuName) {
    std::string out;
    std::unique_ptr<detail::PartDecoder> decoder = detail::PartDecoder::Open(icuName);
    if (!decoder) decoder = detail::PartDecoder::Open("windows-1252");
    decoder->put(bytes, out);
    decoder->finish(out);
    return out;
}

// The ICU name of a Windows code page, windows-1252 for one ICU lacks.
std::string CodePageName(uint64_t page) {
    if (page == 65001) return "UTF-8";
    std::string name = page == 0 ? "" : detail::ResolveCharsetLabel("cp" + std::to_string(page));
    return name.empty() ? "windows-1252" : name;
}

std::optional<std::string> TakeText(Sent &sent, const std::string &codePage) {
    std::optional<uint64_t> form = sent.number();
    std::optional<std::string_view> bytes = sent.bytes();
    if (!form || !bytes) return std::nullopt;
    return Decode(*bytes, *form == kUtf16 ? "UTF-16LE" : codePage);
}

std::optional<TnefContents> ContentsOf(std::string_view bytes) {
    Sent sent(bytes);
    std::optional<uint64_t> page = sent.number();
    if (!page) return std::nullopt;
    const std::string codePage = CodePageName(*page);
    TnefContents contents;
    std::optional<std::string> body = TakeText(sent, codePage);
    std::optional<uint64_t> count = sent.number();
    if (!body || !count) return std::nullopt;
    contents.body = std::move(*body);
    for (uint64_t i = 0; i < *count; ++i) {
        std::optional<std::string> name = TakeText(sent, codePage);
        std::optional<std::string_view> data = sent.bytes();
        if (!name || !data) return std::nullopt;
        if (!name->empty() || !data->empty()) contents.files.push_back({std::move(*name), std::string(*data)});
    }
    if (!sent.done()) return std::nullopt;
    return contents;
}

// All the child writes, until it closes its end.
bool ReadAll(int fd, std::string &out) {
    char piece[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(piece, static_cast<size_t>(n));
    }
}

}  // namespace

bool IsTnefPart(std::string_view contentType, std::string_view name) {
    return contentType == "application/ms-tnef" || contentType == "application/vnd.ms-tnef" ||
           detail::EqualsAsciiLower(name, "winmail.dat");
}

std::optional<TnefContents> ReadTnef(std::string_view bytes) {
    const YtnefFunctions &ytnef = Functions();  // opened here, never in the child
    if (!ytnef.complete() || bytes.size() > static_cast<size_t>(LONG_MAX)) return std::nullopt;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunChild(ytnef, bytes, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    std::string sent;
    bool read = child > 0 && ReadAll(pipeEnds[0], sent);
    ::close(pipeEnds[0]);
    if (child < 0) return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return ContentsOf(sent);
}

}  // namespace vs_text::hostkit
