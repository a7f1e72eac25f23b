/*
 * detect.cpp - the --type auto rules.
 *
 * Only the UTF-8 rule reads the whole file (in 1 MiB pieces, stopping at the
 * first invalid byte); the others look at its first 64 KiB.
 */
#include "detect.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "utf8_text.h"
#include "vs_text/vs_text_api.h"

namespace vstext_cli {

namespace {

using vs_text::hostkit::FileIo;

constexpr size_t kHeadSize = 64 * 1024;
constexpr int kMinimumConfidence = 10;

std::string ReadHead(const FileIo &file) {
    std::string head(kHeadSize, '\0');
    head.resize(file.readAt(0, head.data(), head.size()));
    return head;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Rule 1.
bool DetectSignature(std::string_view head, Detection &out) {
    if (StartsWith(head, "\xFF\xFE")) out = {VW_TYPE_UNICODE, "byte-order signature FF FE (UTF-16, little-endian)"};
    else if (StartsWith(head, "\xFE\xFF")) out = {VW_TYPE_UNICODE, "byte-order signature FE FF (UTF-16, big-endian)"};
    else if (StartsWith(head, "\xEF\xBB\xBF")) out = {VW_TYPE_UTF8, "UTF-8 signature EF BB BF"};
    else return false;
    return true;
}

// Header fields that only mail and news put at the top of a file.
constexpr std::array<std::string_view, 8> kMailFields = {
    "received", "from", "message-id", "mime-version", "return-path", "delivered-to", "newsgroups", "path"};
// A MIME entity saved alone (a part, a multipart body) has only these; they
// are the evidence when no mail field is there.
constexpr std::array<std::string_view, 2> kMimeFields = {"content-type", "content-transfer-encoding"};

// The field name of a header line ("Name: value"), or "" when it is none.
std::string HeaderName(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return {};
    std::string name;
    for (char c : line.substr(0, colon)) {
        if (c <= ' ' || static_cast<unsigned char>(c) > 0x7E) return {};
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

struct DetectorMapping {
    const char *icuName;
    int fileId;
};

// ICU's answers and the nearest type that reads them.
constexpr DetectorMapping kDetectorTypes[] = {
    {"ISO-8859-1", VW_TYPE_ANSI_8BIT},      {"windows-1252", VW_TYPE_ANSI_8BIT},
    {"ISO-8859-2", VW_TYPE_LATIN2},         {"windows-1250", VW_TYPE_CENTRAL_EUROPEAN},
    {"windows-1251", VW_TYPE_CYRILLIC_1251}, {"ISO-8859-5", VW_TYPE_CYRILLIC_1251},
    {"KOI8-R", VW_TYPE_CYRILLIC_KOI8R},     {"ISO-8859-8", VW_TYPE_HEBREW},
    {"ISO-8859-8-I", VW_TYPE_HEBREW},       {"windows-1255", VW_TYPE_HEBREW},
    {"ISO-8859-6", VW_TYPE_ARABIC},         {"windows-1256", VW_TYPE_ARABIC},
    {"Shift_JIS", VW_TYPE_SHIFT_JIS},       {"EUC-JP", VW_TYPE_JAPANESE_EUC},
    {"ISO-2022-JP", VW_TYPE_JAPANESE_JIS},  {"GB18030", VW_TYPE_CHINESE_GB},
    {"EUC-KR", VW_TYPE_KOREAN_HANGUL},      {"Big5", VW_TYPE_CHINESE_BIG5},
    {"UTF-16BE", VW_TYPE_UNICODE},
};

struct DetectorDeleter {
    void operator()(UCharsetDetector *d) const { ucsdet_close(d); }
};

// ICU's UTF-16 and UTF-32 recognisers answer with a low confidence for any
// text of even length; without a single zero byte such an answer is noise.
bool Plausible(const char *name, std::string_view head) {
    bool wide = std::strncmp(name, "UTF-16", 6) == 0 || std::strncmp(name, "UTF-32", 6) == 0;
    return !wide || head.find('\0') != std::string_view::npos;
}

std::string Mapped(const char *name, int confidence, int &fileId) {
    std::string said = std::string("ICU's detector says ") + name + " (confidence " + std::to_string(confidence) + ")";
    if (confidence < kMinimumConfidence) return said + ", too unsure; ANSI 8 bit";
    for (const DetectorMapping &m : kDetectorTypes)
        if (std::strcmp(m.icuName, name) == 0) {
            fileId = m.fileId;
            return said;
        }
    return said + ", which no type reads; ANSI 8 bit";
}

// Rule 4.
Detection AskIcu(std::string_view head) {
    Detection found{VW_TYPE_ANSI_8BIT, "ICU's detector found nothing; ANSI 8 bit"};
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorDeleter> detector(ucsdet_open(&err));
    if (U_FAILURE(err) || head.empty()) return found;
    ucsdet_setText(detector.get(), head.data(), static_cast<int32_t>(head.size()), &err);
    int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(detector.get(), &count, &err);
    for (int32_t i = 0; U_SUCCESS(err) && i < count; ++i) {
        const char *name = ucsdet_getName(matches[i], &err);
        int confidence = ucsdet_getConfidence(matches[i], &err);
        if (U_FAILURE(err) || !name || !Plausible(name, head)) continue;
        found.reason = Mapped(name, confidence, found.fileId);
        break;
    }
    return found;
}

}  // namespace

bool IsValidUtf8WithHighBytes(const FileIo &file) {
    constexpr size_t kPiece = 1 << 20;
    std::string piece;  // the bytes read, after the unfinished sequence of the last piece
    bool sawHigh = false;
    for (uint64_t offset = 0;;) {
        size_t kept = piece.size();
        piece.resize(kept + kPiece);
        size_t n = file.readAt(offset, piece.data() + kept, kPiece);
        piece.resize(kept + n);
        offset += n;
        size_t i = 0;
        while (i < piece.size()) {
            if (static_cast<unsigned char>(piece[i]) < 0x80) {
                ++i;
                continue;
            }
            size_t length = Utf8SequenceAt(piece, i);
            if (length == 0 && n > 0 && piece.size() - i < 4) break;  // may end in the next piece
            if (length == 0) return false;
            sawHigh = true;
            i += length;
        }
        if (n == 0) return sawHigh;
        piece.erase(0, i);
    }
}

std::string MailHeaderEvidence(std::string_view head) {
    std::vector<std::string_view> lines = SplitLines(head);
    std::vector<std::string> evidence, mime;
    size_t i = 0;
    if (!lines.empty() && StartsWith(lines[0], "From ")) {
        evidence.emplace_back("a From line");
        i = 1;
    }
    int headers = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        if ((lines[i][0] == ' ' || lines[i][0] == '\t') && headers > 0) continue;  // folded
        std::string name = HeaderName(lines[i]);
        if (name.empty()) return {};
        ++headers;
        std::string shown(lines[i].substr(0, name.size() + 1));  // as written, with its colon
        bool mailField = std::find(kMailFields.begin(), kMailFields.end(), name) != kMailFields.end();
        if (mailField && std::find(evidence.begin(), evidence.end(), shown) == evidence.end())
            evidence.push_back(shown);
        if (std::find(kMimeFields.begin(), kMimeFields.end(), name) != kMimeFields.end()) mime.push_back(shown);
    }
    if (headers == 0) return {};
    if (evidence.empty()) evidence = mime;
    std::string joined;
    for (const std::string &e : evidence) joined += (joined.empty() ? "" : ", ") + e;
    return joined;
}

Detection DetectType(const FileIo &file) {
    std::string head = ReadHead(file);
    Detection found{};
    if (DetectSignature(head, found)) return found;
    // Before the UTF-8 rule: a mail in UTF-8 is still a mail, whose parts and
    // their character sets only the mail reading follows.
    std::string evidence = MailHeaderEvidence(head);
    if (!evidence.empty()) return {VW_TYPE_TEXT_MAIL, "mail header block (" + evidence + ")"};
    if (IsValidUtf8WithHighBytes(file)) return {VW_TYPE_UTF8, "valid UTF-8 with non-ASCII characters"};
    return AskIcu(head);
}

}  // namespace vstext_cli
