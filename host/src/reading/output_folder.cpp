/*
 * output_folder.cpp - safe names and safe creation of attachment files.
 */
#include "vs_text/reading/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

// Derives file names from the names and content types that attachments carry, and creates the
// files in one output folder. SafeAttachmentName reduces a given name to one path component of
// bounded length, or makes up a numbered one. create then has names_ claim a name not yet handed
// out and openNew make the file; it does not reduce names itself. File operations are relative to
// fd_, opened in the constructor and closed in the destructor, while path_ serves the messages.
// store gives a file already in the folder its other name without replacing anything.
bool HasControlCharacter(const std::string &name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// The longest extension kept apart when a name is shortened or numbered.
constexpr size_t kMaxExtensionBytes = 16;

// Where the extension of name begins (its last '.', not the first byte), or
// name.size() when it has none.
size_t ExtensionStart(std::string_view name) {
    size_t dot = name.rfind('.');
    // "a.tar.gz" gives 5, so ".gz" is the extension; ".profile" gives 8, its size, so the whole
    // name is stem.
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

// The first bytes of text, at most limit, ending on a character boundary of
// UTF-8 (a byte that is not a continuation byte starts the next character).
std::string_view Utf8Prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] exists because text is longer than limit. With limit 2, "aé" (3 bytes) has a
    // continuation byte at 2, so end steps back to 1 and "a" is returned rather than half a
    // character.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Content types and the extensions of their files; looked up by the type's
// lower-case name without parameters.
struct TypeExtension {
    const char *type;
    const char *extension;
};
// Types must stand here in lower case: ExtensionOfType lowers only what it looks up, and compares
// exactly.
constexpr TypeExtension kTypeExtensions[] = {
    {"application/gzip", ".gz"},        {"application/json", ".json"},
    {"application/msword", ".doc"},     {"application/octet-stream", ".bin"},
    {"application/pdf", ".pdf"},        {"application/pgp-signature", ".asc"},
    {"application/pkcs7-signature", ".p7s"}, {"application/postscript", ".ps"},
    {"application/rtf", ".rtf"},        {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.ms-powerpoint", ".ppt"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
    {"application/xml", ".xml"},        {"application/zip", ".zip"},
    {"audio/mpeg", ".mp3"},             {"audio/wav", ".wav"},
    {"image/bmp", ".bmp"},              {"image/gif", ".gif"},
    {"image/jpeg", ".jpg"},             {"image/png", ".png"},
    {"image/svg+xml", ".svg"},          {"image/tiff", ".tif"},
    {"image/webp", ".webp"},            {"message/rfc822", ".eml"},
    {"text/calendar", ".ics"},          {"text/csv", ".csv"},
    {"text/html", ".html"},             {"text/plain", ".txt"},
    {"text/x-vcard", ".vcf"},           {"text/vcard", ".vcf"},
    {"text/xml", ".xml"},               {"video/mp4", ".mp4"},
    {"video/mpeg", ".mpg"},
};

}  // namespace

// "Text/HTML ; charset=utf-8" is cut to "Text/HTML ", trimmed and lowered to "text/html", and
// gives ".html". An unlisted type gives an empty string.
std::string ExtensionOfType(std::string_view contentType) {
    std::string type(contentType.substr(0, contentType.find(';')));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char &c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const TypeExtension &known : kTypeExtensions)
        if (type == known.type) return known.extension;
    return "";
}

// Stricter than ExtensionStart: the dot must be followed by 1 to 15 ASCII letters or digits.
// "report." and "a.b c" therefore have no extension here.
std::string ExtensionOf(std::string_view name) {
    std::string_view extension = name.substr(ExtensionStart(name));
    if (extension.size() < 2 || extension.size() > kMaxExtensionBytes) return "";
    for (char c : extension.substr(1))
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return "";
    return std::string(extension);
}

std::string ShortenedName(std::string_view name, size_t limit) {
    if (name.size() <= limit) return std::string(name);
    std::string extension = ExtensionOf(name);
    // Keeping the extension to half the limit also keeps the subtraction below from wrapping. With
    // limit 10, "holiday-photo.jpeg" keeps ".jpeg" (5 bytes) and becomes "holid.jpeg".
    if (extension.size() * 2 > limit) extension.clear();  // a name too short to keep it apart
    std::string_view stem = name.substr(0, extension.empty() ? name.size() : name.size() - extension.size());
    return std::string(Utf8Prefix(stem, limit - extension.size())) + extension;
}

std::string SafeAttachmentName(const std::string &markerName, unsigned index, std::string_view contentType) {
    if (markerName.empty()) return "part-" + std::to_string(index) + ExtensionOfType(contentType);
    // Both separators count, so "C:\docs\a.txt" gives "a.txt"; a name ending in a separator leaves
    // an empty base and gets a numbered name.
    size_t cut = markerName.find_last_of("/\\");
    std::string base = cut == std::string::npos ? markerName : markerName.substr(cut + 1);
    if (base.empty() || base == "." || base == ".." || HasControlCharacter(base))
        return "attachment-" + std::to_string(index);
    base = ShortenedName(base, kMaxNameBytes);
    // Shortening can leave nothing: in a long run of continuation bytes, Utf8Prefix steps back to
    // 0.
    return base.empty() ? "attachment-" + std::to_string(index) : base;
}

// "a.txt" with 2 gives "a-2.txt". When the result would be too long, the stem is shortened and
// never the suffix, so that different numbers still give different names.
std::string NumberedName(const std::string &name, unsigned number) {
    std::string suffix = "-" + std::to_string(number);
    size_t dot = ExtensionStart(name);
    std::string extension = name.substr(dot);
    if (name.size() + suffix.size() <= kMaxNameBytes) return name.substr(0, dot) + suffix + extension;
    if (extension.size() > kMaxExtensionBytes) {  // too long to keep apart: the number goes last
        dot = name.size();
        extension.clear();
    }
    // The suffix takes at most 11 bytes for a 32-bit number and the extension at most 16, so
    // kMaxNameBytes must be at least 27 or this wraps.
    const size_t room = kMaxNameBytes - suffix.size() - extension.size();
    return std::string(Utf8Prefix(std::string_view(name).substr(0, dot), room)) + suffix + extension;
}

// Returns 0 or an errno value. Anything already at path counts as success, even an ordinary file;
// the constructor's O_DIRECTORY open then reports it.
int MakeFolders(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0) return 0;
    size_t cut = path.find_last_not_of('/');
    // Trailing slashes are passed over first: "a/b/c//" recurses on "a/b". A cut at 0 means the
    // parent is the root.
    cut = cut == std::string::npos ? std::string::npos : path.find_last_of('/', cut);
    if (cut != std::string::npos && cut != 0) {
        int error = MakeFolders(path.substr(0, cut));
        if (error != 0) return error;
    }
    // EEXIST is success, since another process may make the folder between the stat and this call.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

bool NameBook::taken(const std::string &name) {
    ++lookups_;
    return given_.count(name) != 0;
}

// Claiming "a.txt" three times gives "a.txt", "a-2.txt" and "a-3.txt". The last number is kept per
// wanted name, so repeats don't try from 2 again; numbered names that were claimed directly are
// skipped by the loop.
std::string NameBook::claim(const std::string &wanted) {
    std::string name = wanted;
    if (taken(name)) {
        // Numbers below the last one tried for this name are all taken.
        unsigned &n = lastNumber_.try_emplace(wanted, 1).first->second;
        do name = NumberedName(wanted, ++n);
        while (taken(name));
    }
    given_.insert(name);
    return name;
}

OutputFolder::OutputFolder(const std::string &path, bool force) : path_(path), force_(force) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = fd_ < 0 ? errno : 0;
    // Folders are made only when the path is missing; other failures, such as ENOTDIR, go straight
    // to the throw.
    if (error == ENOENT && (error = MakeFolders(path)) == 0) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        error = fd_ < 0 ? errno : 0;
    }
    if (fd_ < 0) {
        throw ReadingError("cannot write to " + Quote(path) + ": " + hostkit::ErrorText(error), path, error);
    }
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

// Returns a descriptor, or -1 with errno set for create to read. With force_, an existing file is
// unlinked and made anew rather than truncated, so a link's target or a file's other hard links
// keep their content.
int OutputFolder::openNew(const std::string &name) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = ::openat(fd_, name.c_str(), kFlags, 0666);
    if (fd >= 0 || errno != EEXIST || !force_) return fd;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (::unlinkat(fd_, name.c_str(), 0) != 0) return -1;
    // Still O_EXCL: a name that reappears after the unlink makes this fail.
    return ::openat(fd_, name.c_str(), kFlags, 0666);
}

// The caller gets the open descriptor and the name really used, which may be numbered. The retry
// passes an empty fallback, so it happens once at most. A claimed name stays claimed even when
// opening fails.
OutputFolder::NewFile OutputFolder::create(const std::string &wanted, const std::string &fallback) {
    std::string name = names_.claim(wanted);
    int fd = openNew(name);
    if (fd >= 0) return {fd, name};
    // Saved before the calls below can change errno.
    int error = errno;
    // A file system whose names are shorter than usual (eCryptfs: 143 bytes).
    if (error == ENAMETOOLONG && !fallback.empty() && fallback != wanted) return create(fallback, {});
    if (error == EEXIST)
        throw ReadingError(Quote(pathOf(name)) + " already exists (use --force to overwrite it)", pathOf(name), error);
    throw ReadingError("cannot write to " + Quote(pathOf(name)) + ": " + hostkit::ErrorText(error), pathOf(name), error);
}

void OutputFolder::remove(const std::string &name) { ::unlinkat(fd_, name.c_str(), 0); }

// Returns 0 or an errno value, EEXIST when name is present; force_ plays no part. In the fallback
// both names exist for a moment, and the link comes first so that the content always has a name.
int OutputFolder::store(const std::string &from, const std::string &name) {
    if (::renameat2(fd_, from.c_str(), fd_, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without renameat2's flags: a hard link never replaces either.
    if (::linkat(fd_, from.c_str(), fd_, name.c_str(), 0) != 0) return errno;
    ::unlinkat(fd_, from.c_str(), 0);
    return 0;
}

std::string OutputFolder::pathOf(const std::string &name) const {
    if (path_.empty() || path_ == ".") return name;
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

}  // namespace vs_text::reading
