/*
 * read_ebcdic_text.cpp - the EBCDIC reader.
 *
 * Sends the EBCDIC byte values themselves (the host reads them in the
 * character set the open reported), cut into paragraphs at NL, at the pair
 * CR LF (never LF CR) and at the size limits.  The read loop is the one of
 * the UTF-16 readers (paragraph.h); the paragraph is its own.
 */
#include "readers/paragraph.h"
#include "readers/readers.h"

namespace vs_text {

namespace {

// A paragraph is cut (type 11) as soon as it has sent more characters and
// special characters, or more tabs and form feeds, than this.
constexpr uint32_t kEbcdicMaxCount = 1022;
constexpr uint32_t kEbcdicMaxSpecials = 10;

constexpr int kEbcdicTab = 0x05;
constexpr int kEbcdicFormFeed = 0x0C;
constexpr int kEbcdicCarriageReturn = 0x0D;
constexpr int kEbcdicNewLine = 0x15;
constexpr int kEbcdicLineFeed = 0x25;
constexpr int kEbcdicTab2 = 0x29;
constexpr int kEbcdicFirstGraphic = 0x40;  // the EBCDIC space
constexpr int kEbcdicLastGraphic = 0xFE;

uint32_t EbcdicParagraph(CharStream *cs, TextProc *proc, uint16_t &prev) {
    uint32_t count = 0;
    uint32_t specials = 0;
    for (;;) {
        const int c = VwCharGet(cs);
        if (c < 0) return VW_BREAK_END_OF_INPUT;  // prev unchanged
        if (c >= kEbcdicFirstGraphic && c <= kEbcdicLastGraphic) {
            OutChar(proc, static_cast<uint32_t>(c));
            ++count;
            prev = static_cast<uint16_t>(c);
        } else {
            switch (c) {
                case kEbcdicNewLine:
                    prev = static_cast<uint16_t>(c);
                    return VW_BREAK_LINE;
                case kEbcdicLineFeed:
                    if (prev == kEbcdicCarriageReturn) {
                        prev = static_cast<uint16_t>(c);
                        return VW_BREAK_LINE;
                    }
                    prev = 0;  // a lone LF is forgotten: it cannot pair
                    break;
                case kEbcdicFormFeed:
                    OutSpecialChar(proc, VW_SPECIAL_PAGE_BREAK);
                    ++count;
                    ++specials;
                    prev = static_cast<uint16_t>(c);
                    break;
                case kEbcdicTab:
                case kEbcdicTab2:
                    OutSpecialChar(proc, VW_SPECIAL_TAB);
                    ++count;
                    ++specials;
                    prev = static_cast<uint16_t>(c);
                    break;
                default:  // CR, the other controls and 0xFF: nothing sent
                    prev = static_cast<uint16_t>(c);
                    break;
            }
        }
        if (count > kEbcdicMaxCount || specials > kEbcdicMaxSpecials) return VW_BREAK_CUT;
    }
}

}  // namespace

int16_t ReadEBCDICText(CharStream *cs, TextProc *proc) {
    return paragraph::ReadParagraphs(
        proc, [cs, proc](uint16_t &prev) { return EbcdicParagraph(cs, proc, prev); });
}

}  // namespace vs_text
