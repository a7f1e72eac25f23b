/*
 * mail_encoders.cpp - the test encoders.
 */
#include "support/mail_encoders.h"

#include <algorithm>
#include <cstdint>

namespace vs_text::test {

namespace {

// Builds the encoded parts of test mails in memory: base64 text, uuencoded blocks, TNEF streams
// and patterned payload bytes. The two text encoders share one scheme, packing three bytes into a
// 24-bit number and writing it as four 6-bit characters, with missing bytes read as zero. The TNEF
// writer appends little-endian fields to one growing string, so the order of its calls is the
// layout of the stream.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Zero becomes a backtick instead of a space, so no encoded line ends in blanks that could be
// stripped. Other values up to 63 are offset by 0x20: 45 gives 'M'.
char UuChar(unsigned value) { return value == 0 ? '`' : static_cast<char>(0x20 + (value & 0x3F)); }

// The cast keeps bytes from 0x80 up from being sign-extended into the neighbouring bits of the
// packed group.
unsigned Byte(const std::string &s, size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; }

}  // namespace

std::string Base64Lines(const std::string &bytes, const std::string &lineEnd) {
    std::string all;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = (Byte(bytes, i) << 16) | (Byte(bytes, i + 1) << 8) | Byte(bytes, i + 2);
        size_t left = bytes.size() - i;
        all += kBase64Alphabet[(n >> 18) & 63];
        all += kBase64Alphabet[(n >> 12) & 63];
        // The group is zero-filled, so '=' must mark what is not data: the single byte "M" (0x4D)
        // gives 19, 16 and two pads, "TQ==".
        all += left > 1 ? kBase64Alphabet[(n >> 6) & 63] : '=';
        all += left > 2 ? kBase64Alphabet[n & 63] : '=';
    }
    std::string lines;
    // The last line may be shorter but still gets its ending; empty input gives an empty string.
    for (size_t i = 0; i < all.size(); i += 76) lines += all.substr(i, 76) + lineEnd;
    return lines;
}

std::vector<std::string> UuencodeLines(const std::string &bytes) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size(); start += 45) {
        size_t count = std::min<size_t>(45, bytes.size() - start);
        // The leading character holds the number of real bytes, which lets a decoder drop the zero
        // fill of the last group: "A" becomes "!00``".
        std::string line(1, UuChar(static_cast<unsigned>(count)));
        for (size_t i = start; i < start + count; i += 3) {
            unsigned n = (Byte(bytes, i) << 16) |
                         (i + 1 < start + count ? Byte(bytes, i + 1) << 8 : 0) |
                         (i + 2 < start + count ? Byte(bytes, i + 2) : 0);
            line += UuChar(n >> 18);
            line += UuChar((n >> 12) & 63);
            line += UuChar((n >> 6) & 63);
            line += UuChar(n & 63);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string UuencodeBlock(const std::string &bytes, const std::string &name, const std::string &lineEnd) {
    std::string block = "begin 644 " + name + lineEnd;
    // The data lines come back without endings, so they are added here.
    for (const std::string &line : UuencodeLines(bytes)) block += line + lineEnd;
    return block + "`" + lineEnd + "end" + lineEnd;
}

std::string SampleBytes(size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    // Each block of 256 starts seed higher than the one before: with seed 1, byte 256 is 1, not 0.
    // Seed 0 repeats the blocks unchanged.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i + seed * (i / 256)) & 0xFF);
    return bytes;
}

namespace {

void PutLittleEndian(std::string &out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One attribute: its level (1 the message, 2 an attachment), its id (type
// in the high word), its length, its data and the sum of its bytes.
void PutAttribute(std::string &out, int level, uint32_t id, const std::string &data) {
    out += static_cast<char>(level);
    PutLittleEndian(out, id, 4);
    PutLittleEndian(out, data.size(), 4);
    out += data;
    // The sum covers the data alone, not the level, id or length, and is kept modulo 65536.
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    PutLittleEndian(out, sum & 0xFFFF, 2);
}

// The attachment's properties: PR_ATTACH_LONG_FILENAME as an 8-bit string.
std::string LongNameProperties(const std::string &name) {
    // The terminating NUL is part of the value and counts in its length.
    std::string props, value = name + '\0';
    PutLittleEndian(props, 1, 4);                      // one property
    PutLittleEndian(props, 0x3707u << 16 | 0x001E, 4);  // PR_ATTACH_LONG_FILENAME, PT_STRING8
    PutLittleEndian(props, 1, 4);                      // one value
    PutLittleEndian(props, value.size(), 4);
    props += value;
    // Pads to a multiple of four without counting the padding in the length; the outer remainder
    // makes a value of 8 bytes get none instead of four.
    props.append((4 - value.size() % 4) % 4, '\0');
    return props;
}

}  // namespace

std::string TnefStream(const std::string &body, const std::vector<TnefAttachment> &attachments, unsigned codePage) {
    std::string out;
    PutLittleEndian(out, 0x223E9F78u, 4);
    PutLittleEndian(out, 0x0001, 2);  // the legacy key
    std::string version, page;
    PutLittleEndian(version, 0x00010000u, 4);
    PutLittleEndian(page, codePage, 4);
    PutLittleEndian(page, 0, 4);
    PutAttribute(out, 1, 0x00089006u, version);                                    // attTnefVersion
    PutAttribute(out, 1, 0x00069007u, page);                                       // attOemCodepage
    PutAttribute(out, 1, 0x00078008u, std::string("IPM.Microsoft Mail.Note") + '\0');  // attMessageClass
    if (!body.empty()) PutAttribute(out, 1, 0x0002800Cu, body);                     // attBody
    for (const TnefAttachment &a : attachments) {
        std::string rendering;
        PutLittleEndian(rendering, 1, 2);            // a file
        PutLittleEndian(rendering, 0xFFFFFFFFu, 4);  // no place in the body
        PutLittleEndian(rendering, 0xFFFFFFFFu, 4);  // no size of its own
        PutLittleEndian(rendering, 0, 4);
        // The rendering data must come first, because it is what starts a new attachment in the
        // stream.
        PutAttribute(out, 2, 0x00069002u, rendering);            // attAttachRenddata
        PutAttribute(out, 2, 0x00018010u, a.title + '\0');       // attAttachTitle
        PutAttribute(out, 2, 0x0006800Fu, a.data);               // attAttachData
        if (!a.longName.empty()) PutAttribute(out, 2, 0x00069005u, LongNameProperties(a.longName));  // attAttachment
    }
    return out;
}

}  // namespace vs_text::test
