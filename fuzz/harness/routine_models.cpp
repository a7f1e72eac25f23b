/*
 * routine_models.cpp - the models of the small routines.
 */
#include "routine_models.h"

#include <cstring>

#include "scan/gen_tables.h"

namespace vsmodel {

namespace {

using namespace vs_text;

constexpr size_t kTrusted = kMaxTextBytes;
// In a template one such byte stands for each digit of the part number, so a name that already
// holds it can't be made into one.
constexpr uint8_t kMarker = 0xFD;
constexpr size_t kNameMax = 255;
constexpr size_t kDigitsMax = 16;

// The table is indexed only below 128; bytes from 128 up get 255, the same value ValidateData
// treats as outside the alphabet.
uint8_t Value(const uint8_t *table, uint8_t c) { return c < 128 ? table[c] : 255; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The three bytes of a group of four values; 255 acts as 63.
void Group(const uint8_t v[4], std::string *out) {
    // The masks drop the two high bits, which is how 255 becomes 63. Values 19, 22, 5, 46 give 77,
    // 97, 110, the bytes of "Man".
    const unsigned a = v[0] & 63u, b = v[1] & 63u, c = v[2] & 63u, d = v[3] & 63u;
    *out += static_cast<char>(((a << 2) & 0xFC) | ((b >> 4) & 0x03));
    *out += static_cast<char>(((b << 4) & 0xF0) | ((c >> 2) & 0x0F));
    *out += static_cast<char>(((c << 6) & 0xC0) | (d & 0x3F));
}

// Reading past the end gives 0, as if the text were followed by zero bytes. Callers rely on this
// to look ahead without testing the length.
uint8_t At(const std::string &s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }

// An upper-case hex digit's value; -1 for any other byte.
int QuotedDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The length comes from the record, not from a terminator, so zero bytes within it stay in the
// string.
std::string TrustedText(const LineRecord &line) {
    const size_t n = line.len < kTrusted ? line.len : kTrusted;
    return std::string(reinterpret_cast<const char *>(line.text), n);
}

// The comparison isn't symmetric: it stops at the end of a, so "ab" against "abc" gives 0, while
// "abc" against "ab" compares 'c' with 0 and gives 99 (n being 3 or more). An empty a against a
// non-empty b gives -1 even when n is 0.
int16_t Strcmpn(const std::string &a, const std::string &b, uint16_t n) {
    if (a.empty() && !b.empty()) return -1;
    for (size_t i = 0; i < n && i < a.size(); ++i) {
        const int ca = static_cast<uint8_t>(a[i]);
        const int cb = At(b, i);
        if (ca != cb) return static_cast<int16_t>(ca - cb);
    }
    return 0;
}

// An empty needle is found at 0, also in an empty hay.
std::optional<uint16_t> Msubstr(const std::string &hay, const std::string &needle) {
    if (needle.size() > hay.size()) return std::nullopt;
    for (size_t start = 0; start + needle.size() <= hay.size(); ++start) {
        if (hay.compare(start, needle.size(), needle) == 0) return static_cast<uint16_t>(start);
    }
    return std::nullopt;
}

std::string Lower(const std::string &s, size_t n) {
    std::string out;
    for (size_t i = 0; i < s.size() && i < n && s[i] != 0; ++i)
        out += s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    return out;
}

// Characters of a line that decodes to count bytes, its length character included. A count of 45
// gives 61 either way; a count of 1 gives 5 padded and 3 unpadded. A result above 88 becomes 0,
// which covers the 255 of a character without a value, since that would give 341.
uint16_t CalcCodedLen(uint16_t count, bool padded) {
    const uint64_t length = padded ? (uint64_t{count} + 2) / 3 * 4 + 1 : (4 * uint64_t{count} + 2) / 3 + 1;
    return length > 88 ? 0 : static_cast<uint16_t>(length);
}

bool ValidateData(const std::string &text, const uint8_t *table) {
    // The last character isn't examined. Writing i + 1 on the left also keeps an empty text from
    // wrapping around.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (Value(table, static_cast<uint8_t>(text[i])) == 255) return false;
    return true;
}

uint16_t ValidUueData(const std::string &text, const ScanState &scan) {
    const uint8_t c = At(text, 0);
    // An empty text reads as 0 here and is turned away, so n is at least 1 below and n - 1 can't
    // wrap.
    if (c < 0x20 || c > 0x7E) return 0;
    const size_t n = text.size();
    auto len = [c](const uint8_t *table, bool padded) {
        return static_cast<size_t>(CalcCodedLen(Value(table, c), padded));
    };
    // Without a loaded table both alphabets are tried, and the order decides for a line that fits
    // more than one: padded uu, padded xx, unpadded uu, unpadded xx. The result names the
    // alphabet, 2 for uu and 3 for xx.
    if ((scan.scanFlags & SCAN_TABLE_LOADED) == 0) {
        const uint8_t *uu = geninit::UudecodeTable();
        const uint8_t *xx = geninit::XxdecodeTable();
        if ((len(uu, true) == n || (c == 'M' && len(uu, true) == n - 1)) && ValidateData(text, uu)) return 2;
        if (len(xx, true) == n && ValidateData(text, xx)) return 3;
        if (len(uu, false) == n && ValidateData(text, uu)) return 2;
        if (len(xx, false) == n && ValidateData(text, xx)) return 3;
        return 0;
    }
    const uint8_t *t = scan.decodeTable;
    if (len(t, true) == n) return ValidateData(text, t) ? 4 : 0;
    // One character more than the padded length is accepted here and reported as 5, apart from the
    // 4 of an exact fit.
    if ((scan.encoding == ENC_TABLE_LONG || c == 'M') && len(t, true) == n - 1)
        return ValidateData(text, t) ? 5 : 0;
    return len(t, false) == n && ValidateData(text, t) ? 4 : 0;
}

Decoded DecodeLine(const LineRecord &line, const ScanState &scan) {
    Decoded d;
    if ((scan.scanFlags & SCAN_TABLE_LOADED) == 0) return d;
    const std::string text = TrustedText(line);
    const uint8_t first = At(text, 0);
    const uint8_t count = Value(scan.decodeTable, first);
    // A length character without a value of 0 to 63 carries nothing.
    if (first == 0 || count > 63) {
        d.emptied = true;
        return d;
    }
    std::string out;
    // Each round adds three bytes, so a count of at most 63 ends the loop within 21 rounds. A line
    // shorter than its count is read on as zero bytes through At. A count of 4 decodes two groups,
    // six bytes, and the surplus two are cut off below.
    for (size_t in = 1; out.size() < count; in += 4) {
        uint8_t v[4];
        for (size_t k = 0; k < 4; ++k) v[k] = Value(scan.decodeTable, At(text, in + k));
        Group(v, &out);
    }
    d.result = true;
    d.changed = true;
    d.bytes = out.substr(0, count);
    return d;
}

// The bytes of whole groups of values, and of a last group of two or three.
std::string Groups(const std::string &values) {
    std::string bytes;
    for (size_t i = 0; i < values.size(); i += 4) {
        const size_t got = values.size() - i < 4 ? values.size() - i : 4;
        // A single left-over value has too few bits for a byte and is dropped. Two values give one
        // byte and three give two, so six values make 3 + 1 = 4 bytes.
        if (got < 2) break;
        uint8_t v[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < got; ++k) v[k] = static_cast<uint8_t>(values[i + k]);
        std::string group;
        Group(v, &group);
        bytes += group.substr(0, got - 1);
    }
    return bytes;
}

// The result holds six-bit values, not characters. A count of 4 or more is taken as nothing held.
std::string Pending(const ScanState &scan) {
    const size_t n = scan.base64Carry.pending < 4 ? scan.base64Carry.pending : 0;
    return std::string(reinterpret_cast<const char *>(scan.base64Carry.values), n);
}

// The values held from the lines before, then those of this line up to a
// '=' or its end.  Padding ends the group; otherwise an unfinished group is
// held for the next line.
Decoded DecodeBase64(const LineRecord &line, const ScanState &scan) {
    const std::string text = TrustedText(line);
    std::string values = Pending(scan);
    size_t i = 0;
    for (; i < text.size() && text[i] != 0 && text[i] != '='; ++i) {
        // A character outside the alphabet carries nothing.
        const uint8_t value = Value(scan.decodeTable, static_cast<uint8_t>(text[i]));
        if (value < 64) values += static_cast<char>(value);
    }
    // A zero byte also stops the loop but isn't padding, so the unfinished group is still held.
    // Whatever follows the '=' is ignored.
    const bool padded = i < text.size() && text[i] == '=';
    Decoded d;
    d.changed = true;
    // With two values held and five on the line there are seven: unpadded, four become three bytes
    // and three wait in pending; padded, all seven are used and give five bytes. The scan state is
    // const, so the new held values travel back in the result.
    const size_t whole = padded ? values.size() : values.size() / 4 * 4;
    d.bytes = Groups(values.substr(0, whole));
    d.pending = values.substr(whole);
    return d;
}

// Held values are decoded as a last group and put after the line's own text, which stays
// undecoded.
std::string FlushBase64(const LineRecord &line, const ScanState &scan) {
    return TrustedText(line) + Groups(Pending(scan));
}

Decoded DecodeQuoted(const LineRecord &line) {
    Decoded d;
    // Left unchanged, so that DecodeMimeLine falls back to the raw text.
    if (line.len > 1024) return d;
    const std::string text = TrustedText(line);
    d.changed = true;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '=' && i + 1 == text.size()) {
            d.bytes += '\0';  // a soft line break
            break;
        }
        // '=' and two hex digits of the line are a byte; any other '=' stays.
        const int high = i + 2 < text.size() ? QuotedDigit(At(text, i + 1)) : -1;
        const int low = i + 2 < text.size() ? QuotedDigit(At(text, i + 2)) : -1;
        if (text[i] == '=' && high >= 0 && low >= 0) {
            d.bytes += static_cast<char>(high * 16 + low);
            i += 3;
            continue;
        }
        d.bytes += text[i++];
    }
    return d;
}

Decoded DecodeMimeLine(const LineRecord &line, const ScanState &scan) {
    Decoded d;
    if ((scan.scanFlags & SCAN_TABLE_LOADED) == 0) return d;
    const std::string text = TrustedText(line);
    if (At(text, 0) == 0) {
        d.emptied = true;
        return d;
    }
    if (scan.encoding == ENC_BASE64) {
        d = DecodeBase64(line, scan);
    } else if (scan.encoding == ENC_QUOTED) {
        d = DecodeQuoted(line);
    }
    // Any other encoding, and a quoted line too long to decode: the text as
    // it stands, marked decoded all the same.
    if (!d.changed) {
        d.changed = true;
        d.bytes = text;
    }
    d.result = true;
    return d;
}

// Fields are split at single spaces and the third, or else the second, is the name: "begin 644 a
// b.txt" gives "a", and "begin a.txt" gives "a.txt". Two spaces in a row make an empty field.
std::string UueFilename(const LineRecord &line) {
    const std::string text = TrustedText(line);
    if (text.size() < 6) return "";
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t space = text.find(' ', from);
        fields.push_back(text.substr(from, space == std::string::npos ? std::string::npos : space - from));
        if (space == std::string::npos || fields.size() == 3) break;
        from = space + 1;
    }
    if (fields.size() < 2) return "";
    const std::string name = fields[fields.size() >= 3 ? 2 : 1].substr(0, kNameMax);
    return name.substr(0, name.find('\0'));
}

std::vector<CutLine> CutLines(const std::string &bytes) {
    // Every end of input taken counts as one position, so that giving it
    // back is exact.
    const int64_t size = static_cast<int64_t>(bytes.size());
    int64_t at = 0;
    // The position moves on even at the end of input, so the steps back below are the same whether
    // a byte or the end was read.
    auto get = [&]() -> int { return at < size ? static_cast<uint8_t>(bytes[at++]) : (++at, -1); };
    std::vector<CutLine> lines;
    for (;;) {
        CutLine line;
        line.pos = static_cast<uint32_t>(at);
        for (;;) {
            const int c = get();
            if (c == 10 || c == 13) {
                const int other = c == 10 ? 13 : 10;
                const int c2 = get();
                if (c2 == other) break;
                if (c2 != c) {
                    --at;
                    break;
                }
                // After a doubled character a third decides: CR CR LF is one line end, but in LF
                // LF 'b' two positions are given back, so the second LF ends an empty line of its
                // own.
                if (get() != other) at -= 2;
                break;
            }
            if (c < 0) {
                line.result = ScanResult::kInputEnded;
                break;
            }
            // Zero bytes are dropped and don't count towards the 1022 characters.
            if (c == 0) continue;
            line.text += static_cast<char>(c);
            // The cut comes before the next byte is read, so a line end right after 1022
            // characters yields a further, empty line.
            if (line.text.size() == 1022) {
                line.result = ScanResult::kLineCut;
                break;
            }
        }
        // For the last line this is one more than the input's size, as the end itself was taken.
        line.after = static_cast<uint32_t>(at);
        lines.push_back(line);
        if (line.result == ScanResult::kInputEnded) return lines;
    }
}

// The number replaces the first marker and the other markers vanish; their count is the least
// width. Three markers and 7 give "007", one marker and 10 give "10", so the result can outgrow
// the template and is measured again at the end.
std::string FillTemplate(const std::string &nameTemplate, uint16_t number) {
    if (nameTemplate.size() > kNameMax) return "";
    size_t width = 0;
    for (char c : nameTemplate) width += static_cast<uint8_t>(c) == kMarker;
    if (width == 0 || width > kDigitsMax) return "";
    std::string digits = number == 0 ? "" : std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    std::string out;
    bool written = false;
    for (char c : nameTemplate) {
        if (static_cast<uint8_t>(c) != kMarker) {
            out += c;
        } else if (!written) {
            out += digits;
            written = true;
        }
    }
    return out.size() > kNameMax ? "" : out;
}

// Digit runs are tried from the right, and the first whose successor exists wins. For "a01.r05" it
// asks for "a01.r06", then "a02.r05". If neither exists, the plain name stays as the template.
TemplateChoice MakeTemplate(const std::string &name, const std::set<std::string> &existing) {
    TemplateChoice choice;
    if (name.size() > kNameMax || name.find(static_cast<char>(kMarker)) != std::string::npos) return choice;
    choice.nameTemplate = name;
    size_t end = name.size();
    for (;;) {
        size_t to = end;
        while (to > 0 && !IsDigit(name[to - 1])) --to;
        if (to == 0) break;
        size_t from = to;
        while (from > 0 && IsDigit(name[from - 1])) --from;
        if (from == 0) break;  // a run at the first character is never used
        // Moved before the length test, so that a run too long to use is stepped over and the
        // search goes on to its left.
        end = from;
        if (to - from > kDigitsMax) continue;
        std::string marked = name;
        uint16_t number = 0;
        for (size_t i = from; i < to; ++i) {
            // The number is kept in 16 bits, so 65535 is followed by 0, written as zeros in the
            // run's width.
            number = static_cast<uint16_t>(number * 10 + (name[i] - '0'));
            marked[i] = static_cast<char>(kMarker);
        }
        const std::string next = FillTemplate(marked, static_cast<uint16_t>(number + 1));
        // Names are recorded in the order they are looked for, the one that is found included.
        if (!next.empty()) choice.asked.push_back(next);
        if (!next.empty() && existing.count(next) != 0) {
            choice.nameTemplate = marked;
            choice.partNumber = number;
            return choice;
        }
    }
    return choice;
}

}  // namespace vsmodel
