/*
 * charset_names.cpp - what each character-set id names: a name for people,
 * the ICU converter that reads it, and how its codes are built.
 *
 * An id carries its family in bits 28-31 and a code page or set number in
 * bits 16-27.  The ids the utility library hands out are listed by name;
 * other Windows/IBM code pages and EBCDIC pages are derived from the number,
 * so a newer utility library with more sets still converts.
 */
#include <cstdio>

#include "named_charsets.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

namespace {

struct KnownCharSet {
    uint32_t id;
    CharSetKind kind;
    const char *name;
    const char *icuName;
};

constexpr KnownCharSet kKnown[] = {
    {VW_CS_IBM437, CharSetKind::SingleByte, "IBM437", "ibm-437"},
    {VW_CS_SJIS, CharSetKind::DoubleByte, "Shift-JIS (code page 932)", "windows-932"},
    {VW_CS_GBK, CharSetKind::DoubleByte, "GBK (code page 936)", "windows-936"},
    {VW_CS_KOREAN, CharSetKind::DoubleByte, "Korean (code page 949)", "windows-949"},
    {VW_CS_BIG5, CharSetKind::DoubleByte, "Big 5 (code page 950)", "windows-950"},
    {VW_CS_UNICODE, CharSetKind::Utf16, "Unicode (UTF-16)", ""},
    {VW_CS_MAC_ROMAN, CharSetKind::SingleByte, "Mac Roman", "macintosh"},
    {VW_CS_US_ASCII, CharSetKind::SingleByte, "US-ASCII", "US-ASCII"},
    {VW_CS_ISO8859_2, CharSetKind::SingleByte, "ISO-8859-2", "ISO-8859-2"},
    {VW_CS_KOI8R, CharSetKind::SingleByte, "KOI8-R", "KOI8-R"},
    {VW_CS_SI960, CharSetKind::SingleByte, "SI 960 (7-bit Hebrew)", ""},
    {VW_CS_ISO2022JP, CharSetKind::Iso2022Jp, "ISO-2022-JP", "ISO-2022-JP"},
};

constexpr uint32_t Family(uint32_t id) { return id >> 28; }
constexpr unsigned CodePage(uint32_t id) { return (id >> 16) & 0xFFF; }
constexpr uint32_t Variant(uint32_t id) { return id & 0xFFFF; }

bool IsDoubleByteCodePage(unsigned cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }
bool IsWindowsCodePage(unsigned cp) { return cp == 874 || (cp >= 1250 && cp <= 1258); }

std::string Format(const char *pattern, unsigned value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A Windows or IBM PC code page named only by its number (family 1).
CharSetDescription DescribePcCodePage(uint32_t id) {
    unsigned cp = CodePage(id);
    CharSetDescription d{id, CharSetKind::SingleByte, Format("code page %u", cp), ""};
    if (IsDoubleByteCodePage(cp)) d.kind = CharSetKind::DoubleByte;
    d.icuName = Format(IsWindowsCodePage(cp) || IsDoubleByteCodePage(cp) ? "windows-%u" : "ibm-%u", cp);
    if (IsWindowsCodePage(cp)) d.name = d.icuName;
    return d;
}

}  // namespace

CharSetDescription DescribeCharSet(uint32_t id) {
    for (const KnownCharSet &k : kKnown)
        if (k.id == id) return {id, k.kind, k.name, k.icuName};
    if (IsNamedCharSet(id)) return detail::DescribeNamedCharSet(id);
    if (Family(id) == 1 && Variant(id) == 0 && CodePage(id) != 0) return DescribePcCodePage(id);
    if (Family(id) == 4 && Variant(id) == 0x0100)
        return {id, CharSetKind::SingleByte, Format("EBCDIC %u", CodePage(id)),
                Format("ibm-%u", CodePage(id))};
    char name[48];
    std::snprintf(name, sizeof name, "unknown (0x%08X)", static_cast<unsigned>(id));
    return {id, CharSetKind::Unknown, name, ""};
}

}  // namespace vs_text::hostkit
