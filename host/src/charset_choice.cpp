/*
 * charset_choice.cpp - choosing a part's set from its label and its bytes.
 * Two converter names are compared by the converters ICU opens for them
 * (its aliases differ: "Shift_JIS", "windows-31j"), so that a reason is
 * given only when the text really reads otherwise.  No state.
 */
#include "charset_choice.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "ascii_case.h"
#include "encoding_labels.h"
#include "header_syntax.h"
#include "icu_converter.h"
#include "part_charset.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/detect.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit::detail {

namespace {

constexpr const char *kAnyAscii = "windows-1252";

// ICU's converter for a name, "" when it has none.
std::string ConverterOf(const std::string &name) {
    if (name.empty()) return {};
    UErrorCode err = U_ZERO_ERROR;
    const char *converter = ucnv_getAlias(name.c_str(), 0, &err);
    return U_SUCCESS(err) && converter ? converter : std::string();
}

bool SameConverter(const std::string &a, const std::string &b) {
    std::string ca = ConverterOf(a);
    return !ca.empty() && ca == ConverterOf(b);
}

// ICU may know a name whose tables its data lacks (ISO-8859-16 in Debian's).
bool Opens(const std::string &name) { return !name.empty() && OpenIcuConverter(name.c_str()) != nullptr; }

// US-ASCII under any of its names.
bool IsAsciiLabel(const std::string &lower) { return SameConverter(lower, "US-ASCII"); }

// A part whose label leaves its 8-bit bytes open: UTF-8 when they are.
PartCharset ByTheBytes(std::string_view bytes, const CharsetDetector &detect, std::string said) {
    if (IsValidUtf8(bytes)) return {"UTF-8", said + ", and the 8-bit bytes are valid UTF-8", true};
    std::string detected = detect(bytes);
    return {detected, said + "; the 8-bit bytes are not UTF-8, and read as " + detected, true};
}

struct Mark {
    std::string_view bytes;
    const char *icuName;
    const char *shown;
};
constexpr Mark kMarks[] = {
    {"\xEF\xBB\xBF", "UTF-8", "EF BB BF"},
    {"\xFF\xFE", "UTF-16LE", "FF FE"},
    {"\xFE\xFF", "UTF-16BE", "FE FF"},
};

// A label as the choice reads it: unquoted, trimmed, lower case.
struct Label {
    std::string lower;
    const WebEncoding *web = nullptr;
    bool ascii = false;
};

Label ReadLabel(std::string_view label) {
    label = TrimIf(label, [](char c) { return IsFieldSpace(c) || c == '"'; });
    Label l;
    l.lower = AsciiLower(label);
    l.web = LookUpEncodingLabel(l.lower);
    // A set's own name in the standard is no alias of US-ASCII: the common
    // labels need no look-up in ICU's aliases.
    l.ascii = !(l.web && EqualsAsciiLower(l.web->name, l.lower)) && IsAsciiLabel(l.lower);
    return l;
}

// The label in a reason.
std::string Shown(const Label &l) { return ValidUtf8(std::string_view(l.lower)); }

// The set a label names whatever the bytes are; none when it leaves them
// to say.
std::optional<PartCharset> Settled(const Label &l) {
    if (l.web && !l.web->icuName.empty() && !l.ascii) {
        std::string icu(l.web->icuName);
        // The standard's reading, said where the label names another set.
        if (EqualsAsciiLower(l.web->name, l.lower) || SameConverter(ResolveCharsetLabel(l.lower), icu))
            return PartCharset{icu, ""};
        return PartCharset{icu, "the Encoding Standard reads " + Shown(l) + " as " + std::string(l.web->name)};
    }
    std::string resolved = l.ascii ? std::string() : ResolveCharsetLabel(l.lower);
    if (Opens(resolved)) return PartCharset{resolved, ""};
    return std::nullopt;
}

}  // namespace

bool HasEightBitBytes(std::string_view bytes) {
    // Eight bytes at a time: every header field of a mail is tested whole.
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= bytes.size(); i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & kHighBits) return true;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return true;
    return false;
}

PartCharset ChoosePartCharset(std::string_view label, std::string_view bytes, const CharsetDetector &detect) {
    const Label l = ReadLabel(label);
    for (const Mark &m : kMarks) {
        if (bytes.substr(0, m.bytes.size()) != m.bytes) continue;
        bool labelled = l.web && SameConverter(std::string(l.web->icuName), m.icuName);
        return {m.icuName, labelled ? "" : std::string("a byte-order mark (") + m.shown + ") before the text"};
    }
    if (std::optional<PartCharset> settled = Settled(l)) return *settled;
    if (!HasEightBitBytes(bytes)) return {kAnyAscii, "", true};
    if (l.lower.empty()) return ByTheBytes(bytes, detect, "no charset label");
    if (l.ascii) return ByTheBytes(bytes, detect, "labelled " + Shown(l) + ", but the bytes are 8-bit");
    return ByTheBytes(bytes, detect, "labelled " + Shown(l) + ", which names no set the kit reads");
}

std::string DetectedCharset(const FilterLibrary &library, std::string_view bytes) {
    Detection detection = DetectHead(bytes, true);
    if (detection.fileId == VW_TYPE_UNICODE) return detection.littleEndianWithoutMark ? "UTF-16LE" : "UTF-16BE";
    std::optional<uint32_t> set = library.charSetOf(detection.fileId);
    std::string icuName = set ? DescribeCharSet(*set).icuName : std::string();
    return icuName.empty() ? kAnyAscii : icuName;
}

}  // namespace vs_text::hostkit::detail
