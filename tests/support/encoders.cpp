/*
 * encoders.cpp - encoders and encoded mail for the tests.
 */
#include "encoders.h"

#include <algorithm>

namespace vstest {

// Turns bytes into uuencode-style or base64 lines and wraps them in mail text, so that a test
// knows both the encoded document and the data inside it. Group splits three bytes into four 6-bit
// values, which index an alphabet; both line encoders rest on it. EncodedMail collects the lines
// before, at and after the opening of the data, and joins them with one line end while noting
// where the opening line starts. In each alphabet here a character's index is its value, so the
// order must not change.
const char kUuAlphabet[65] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
const char kXxAlphabet[65] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kOwnTableAlphabet[65] =
    "zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA9876543210-+";

namespace {

// A multiple of 3, so only the last line can need padding. A full line is the length character and
// 15 groups of 4, 61 characters; in the uu alphabet it starts with 'M', value 45.
constexpr size_t kBytesPerLine = 45;
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint8_t ByteAt(const std::string &s, size_t i) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise become negative
    // and spoil the shifts in Group.
    return i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

// Four 6-bit values of the three bytes at i (zeros past the end).
void Group(const std::string &data, size_t i, unsigned v[4]) {
    // For "ABC" (0x41 0x42 0x43) the values are 16, 20, 9 and 3, which is "QUJD" in base64.
    const unsigned a = ByteAt(data, i), b = ByteAt(data, i + 1), c = ByteAt(data, i + 2);
    v[0] = a >> 2;
    v[1] = ((a & 3) << 4) | (b >> 4);
    v[2] = ((b & 15) << 2) | (c >> 6);
    v[3] = c & 63;
}

}  // namespace

std::string RandomBytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    // The + 1 gives seed 0 a nonzero state; from a zero state the shifts and xors below would
    // produce nothing but zeros. The arithmetic wraps at 32 bits, so a seed gives the same bytes
    // on every platform, and a shorter request yields a prefix of a longer one.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::vector<std::string> LengthCharLines(const std::string &data, const char *alphabet) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < data.size(); at += kBytesPerLine) {
        const size_t n = std::min(kBytesPerLine, data.size() - at);
        const std::string chunk = data.substr(at, n);
        // The length character counts data bytes without padding. A last line of 5 bytes starts
        // with alphabet[5] and still carries two whole groups, 8 characters, so a decoder must
        // drop the sixth byte.
        std::string line(1, alphabet[n]);
        for (size_t i = 0; i < n; i += 3) {
            unsigned v[4];
            Group(chunk, i, v);
            for (unsigned k : v) line += alphabet[k];
        }
        lines.push_back(line);
    }
    // Added even for empty data, which therefore yields this one line. The "end" line is left to
    // the caller.
    lines.emplace_back(1, alphabet[0]);
    return lines;
}

std::vector<std::string> Base64Lines(const std::string &data, size_t lineChars) {
    std::string all;
    for (size_t i = 0; i < data.size(); i += 3) {
        unsigned v[4];
        Group(data, i, v);
        // Bytes left for this group. With 26 bytes the last group starts at 24 and n is 2, so it
        // gets three characters and one '='; with n of 1 it gets two of each.
        const size_t n = std::min<size_t>(3, data.size() - i);
        all += kBase64Alphabet[v[0]];
        all += kBase64Alphabet[v[1]];
        all += n > 1 ? kBase64Alphabet[v[2]] : '=';
        all += n > 2 ? kBase64Alphabet[v[3]] : '=';
    }
    std::vector<std::string> lines;
    // lineChars is the step and must be at least 1. A width that is not a multiple of 4 splits
    // groups across lines.
    for (size_t at = 0; at < all.size(); at += lineChars)
        lines.push_back(all.substr(at, lineChars));
    return lines;
}

std::string JoinLines(const std::vector<std::string> &lines, const std::string &lineEnd) {
    std::string s;
    for (const auto &l : lines) s += l + lineEnd;
    return s;
}

EncodedDocument EncodedMail(Wrapping wrapping, const std::string &data, const std::string &name,
                            const std::string &lineEnd, bool finalLineEnd) {
    std::vector<std::string> before = {"From: Ann Sender <ann@example.com>",
                                       "Subject: the file you asked for",
                                       "Date: Mon, 1 Jan 2024 10:00:00 +0000"};
    std::vector<std::string> encoded, after;
    std::string openLine;
    switch (wrapping) {
    case Wrapping::Uuencode:
    case Wrapping::Xxencode:
    case Wrapping::OwnTable: {
        const char *alphabet = wrapping == Wrapping::Uuencode   ? kUuAlphabet
                               : wrapping == Wrapping::Xxencode ? kXxAlphabet
                                                                : kOwnTableAlphabet;
        before.insert(before.end(), {"", "Hello,", "here is the file.", ""});
        if (wrapping == Wrapping::OwnTable) {
            before.push_back("table");
            // The 64 characters go out as two lines of 32, value 0 first, and must precede the
            // begin line because the data is encoded with them.
            before.push_back(std::string(kOwnTableAlphabet, 32));
            before.push_back(std::string(kOwnTableAlphabet + 32, 32));
        }
        openLine = "begin 644 " + name;
        encoded = LengthCharLines(data, alphabet);
        encoded.push_back("end");
        after = {"", "Regards,", "Ann"};
        break;
    }
    case Wrapping::Base64Boundary:
        before.insert(before.end(),
                      {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"XyZ-42\"",
                       "", "This is a multi-part message in MIME format.", "", "--XyZ-42",
                       "Content-Type: text/plain", "", "Hello, here is the file.", "", "--XyZ-42",
                       "Content-Type: application/octet-stream; name=\"" + name + "\"",
                       "Content-Transfer-Encoding: base64"});
        // Left empty on purpose: with lineEnd added it becomes the blank line that closes the
        // part's headers, and openLinePos points to it.
        openLine = "";
        encoded = Base64Lines(data);
        after = {"--XyZ-42--", "", "Epilogue text."};
        break;
    case Wrapping::Base64Single:
        before.insert(
            before.end(),
            {"MIME-Version: 1.0", "Content-Type: application/octet-stream; name=\"" + name + "\"",
             "Content-Transfer-Encoding: base64"});
        openLine = "";
        encoded = Base64Lines(data);
        break;
    }
    EncodedDocument doc;
    doc.text = JoinLines(before, lineEnd);
    // Taken after the leading lines are joined and before the opening line is added. It is a byte
    // offset, so it grows with a two-byte lineEnd.
    doc.openLinePos = static_cast<uint32_t>(doc.text.size());
    doc.text += openLine + lineEnd;
    doc.text += JoinLines(encoded, lineEnd) + JoinLines(after, lineEnd);
    // Cuts one line end only. For Base64Single nothing follows the data, so the text then stops at
    // the last base64 character.
    if (!finalLineEnd && doc.text.size() >= lineEnd.size())
        doc.text.resize(doc.text.size() - lineEnd.size());
    return doc;
}

}  // namespace vstest
