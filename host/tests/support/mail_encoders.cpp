/*
 * mail_encoders.cpp - the test encoders.
 */
#include "support/mail_encoders.h"

#include <algorithm>

namespace vs_text::test {

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

char UuChar(unsigned value) { return value == 0 ? '`' : static_cast<char>(0x20 + (value & 0x3F)); }

unsigned Byte(const std::string &s, size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; }

}  // namespace

std::string Base64Lines(const std::string &bytes, const std::string &lineEnd) {
    std::string all;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = (Byte(bytes, i) << 16) | (Byte(bytes, i + 1) << 8) | Byte(bytes, i + 2);
        size_t left = bytes.size() - i;
        all += kBase64Alphabet[(n >> 18) & 63];
        all += kBase64Alphabet[(n >> 12) & 63];
        all += left > 1 ? kBase64Alphabet[(n >> 6) & 63] : '=';
        all += left > 2 ? kBase64Alphabet[n & 63] : '=';
    }
    std::string lines;
    for (size_t i = 0; i < all.size(); i += 76) lines += all.substr(i, 76) + lineEnd;
    return lines;
}

std::vector<std::string> UuencodeLines(const std::string &bytes) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size(); start += 45) {
        size_t count = std::min<size_t>(45, bytes.size() - start);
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
    for (const std::string &line : UuencodeLines(bytes)) block += line + lineEnd;
    return block + "`" + lineEnd + "end" + lineEnd;
}

std::string SampleBytes(size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i + seed * (i / 256)) & 0xFF);
    return bytes;
}

}  // namespace vs_text::test
