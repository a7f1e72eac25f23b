/*
 * name_templates.cpp - part-file names of an attachment split over files.
 *
 * An attachment may continue in files whose names differ only in a part
 * number (mail07.txt, mail08.txt; part1of3, part2of3).  At open,
 * MakeFNameTemplate finds which digit run of the host file's name is that
 * number, by asking the host whether the file numbered one higher exists
 * beside it, and keeps the name as a template with that run's digits
 * replaced by marker bytes.  FillFNameTemplate turns the template and a
 * number back into a name.  Every open beside the host file goes through
 * OpenBesideHost, which never passes a name that was cut short.
 *
 * No state of its own: the host's IoObject comes from the UueStream.
 */
#include <cstring>

#include "substream/uuestream.h"

namespace vs_text {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Marks the digits [from, to) of the template and reads them as a number,
// modulo 65536.
uint16_t MarkRun(char *nameTemplate, size_t from, size_t to) {
    uint16_t number = 0;
    for (size_t i = from; i < to; ++i) {
        number = static_cast<uint16_t>(number * 10 + (nameTemplate[i] - '0'));
        nameTemplate[i] = static_cast<char>(kPartDigitMarker);
    }
    return number;
}

// The digit run that ends before `end`, searched backwards: [from, to).
// False when there is none.
bool PreviousRun(const char *name, size_t end, size_t *from, size_t *to) {
    size_t i = end;
    while (i > 0 && !IsDigit(name[i - 1])) --i;
    if (i == 0) return false;
    *to = i;
    while (i > 0 && IsDigit(name[i - 1])) --i;
    *from = i;
    return true;
}

}  // namespace

uint16_t MakeFNameTemplate(char *nameTemplate, const char *name, const UueStream *uue) {
    nameTemplate[0] = 0;
    const size_t len = UueNameLength(name);
    // A name that does not fit the template, or that already holds the marker
    // byte, cannot be templated: no part files are looked for.
    if (len > kUueNameMax) return 0;
    if (std::memchr(name, kPartDigitMarker, len) != nullptr) return 0;
    std::memcpy(nameTemplate, name, len + 1);

    size_t end = len, from = 0, to = 0;
    while (PreviousRun(name, end, &from, &to)) {
        if (from == 0) break;  // a run at the first character is never used
        end = from;
        // A run longer than the fill work area cannot be written back.
        if (to - from > kPartDigitsMax) continue;
        const uint16_t number = MarkRun(nameTemplate, from, to);
        char next[kUueNameSize];
        FillFNameTemplate(next, nameTemplate, static_cast<uint16_t>(number + 1));
        if (ValidateFile(next, uue)) return number;
        std::memcpy(nameTemplate, name, len + 1);  // afresh: only one run is marked
    }
    return 0;
}

void FillFNameTemplate(char *out, const char *nameTemplate, uint16_t number) {
    out[0] = 0;
    const size_t len = UueNameLength(nameTemplate);
    if (len > kUueNameMax) return;
    size_t width = 0;
    for (size_t i = 0; i < len; ++i)
        if (static_cast<uint8_t>(nameTemplate[i]) == kPartDigitMarker) ++width;
    if (width == 0 || width > kPartDigitsMax) return;

    // Least significant digit first, padded with zeros to the width.  A
    // 16-bit number has at most 5 digits, so the work area always suffices.
    char digits[kPartDigitsMax];
    size_t count = 0;
    for (uint32_t v = number; v != 0 && count < kPartDigitsMax; v /= 10) {
        digits[count++] = static_cast<char>('0' + v % 10);
        if (width > 0) --width;
    }
    while (width > 0 && count < kPartDigitsMax) {
        digits[count++] = '0';
        --width;
    }

    size_t at = 0;
    bool written = false;
    for (size_t i = 0; i < len; ++i) {
        const char c = nameTemplate[i];
        if (static_cast<uint8_t>(c) == kPartDigitMarker) {
            if (written) continue;  // the number stands in for every marker
            written = true;
            if (at + count > kUueNameMax) {
                out[0] = 0;
                return;
            }
            for (size_t d = count; d > 0; --d) out[at++] = digits[d - 1];
            continue;
        }
        if (at >= kUueNameMax) {  // never hand out a name cut short
            out[0] = 0;
            return;
        }
        out[at++] = c;
    }
    out[at] = 0;
}

IoObject *OpenBesideHost(const char *name, const UueStream *uue) {
    if (uue->hostInput == nullptr) return nullptr;
    IoObject *host = uue->hostInput->io;
    if (host == nullptr || host->open == nullptr) return nullptr;
    const size_t len = UueNameLength(name);
    if (len == 0 || len > kUueNameMax) return nullptr;

    SiblingSpec sibling;
    std::memset(&sibling, 0, sizeof sibling);
    sibling.beside = host;
    std::memcpy(sibling.name, name, len);
    IoObject *opened = nullptr;
    const int32_t status = host->open(&opened, VW_IO_OPEN_SIBLING, &sibling, VW_IO_OPEN_FLAGS);
    if (static_cast<uint16_t>(status) != 0) return nullptr;
    return opened;
}

void CloseBesideHost(IoObject *io) {
    if (io != nullptr && io->close != nullptr) io->close(io);
}

bool ValidateFile(const char *name, const UueStream *uue) {
    IoObject *opened = OpenBesideHost(name, uue);
    if (opened == nullptr) return false;
    CloseBesideHost(opened);
    return true;
}

}  // namespace vs_text
