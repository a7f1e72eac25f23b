/*
 * usenet_header.cpp - the mail and news header display.
 *
 * Until the first blank line of a stream, each line is checked for the
 * From, Subject and Date headers.  The first of each has its value sent once
 * more on its own, inside a tagged run that names the field; the reader then
 * shows the header line itself as usual.  What has been shown, and whether
 * the header block has ended, is kept in the FLAG_ bits of TextSave::flags,
 * so a resumed read neither repeats nor loses a field.
 */
#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/output.h"
#include "readers/mail_lines.h"
#include "readers/readers.h"

namespace vs_text {

namespace {

// A header name is its capital initial and the rest of the name, colon and
// one space included; the value is the text after both.
struct MailField {
    char initial;
    const char *rest;
    uint8_t restLength;
    uint32_t tagId;
    uint32_t data;  // its address is the data of the tagged run
    uint16_t shownFlag;
};

constexpr char kFromRest[] = "rom: ";
constexpr char kSubjectRest[] = "ubject: ";
constexpr char kDateRest[] = "ate: ";

constexpr MailField kMailFields[] = {
    {'F', kFromRest, sizeof kFromRest - 1, VW_MAIL_TAG_FROM, VW_MAIL_DATA_FROM, FLAG_FROM_SHOWN},
    {'S', kSubjectRest, sizeof kSubjectRest - 1, VW_MAIL_TAG_SUBJECT, VW_MAIL_DATA_SUBJECT,
     FLAG_SUBJECT_SHOWN},
    {'D', kDateRest, sizeof kDateRest - 1, VW_MAIL_TAG_DATE, VW_MAIL_DATA_DATE, FLAG_DATE_SHOWN},
};

const MailField *FindField(const uint8_t *text, size_t len) {
    for (const MailField &field : kMailFields) {
        if (len < 1u + field.restLength || text[0] != static_cast<uint8_t>(field.initial)) continue;
        if (std::memcmp(text + 1, field.rest, field.restLength) == 0) return &field;
    }
    return nullptr;
}

// Whether the line may be one of the fields or blank, by its first byte:
// most lines of a text begin with another byte and need no further test.
bool MayBeFieldOrBlank(const uint8_t *text, size_t len) {
    if (len == 0 || IsBlankByte(text[0])) return true;
    return std::any_of(std::begin(kMailFields), std::end(kMailFields),
                       [first = text[0]](const MailField &field) { return first == static_cast<uint8_t>(field.initial); });
}

// Sends the value (the bytes after the header name) inside the field's run.
void ShowField(const MailField &field, const uint8_t *value, size_t valueLen, TextProc *proc) {
    char string[kLineTextSize];
    valueLen = std::min(valueLen, sizeof string - 1);
    std::memcpy(string, value, valueLen);
    string[valueLen] = 0;
    LineRecord valueLine;
    SetDataString(&valueLine, string);
    OutTagBegin(proc, VW_TAG_MAIL_FIELD, field.tagId, &field.data);
    Put8BitLine(&valueLine, proc);
    OutTagEnd(proc, VW_TAG_MAIL_FIELD, field.tagId);
}

}  // namespace

void CheckUsenetHeader(const LineRecord *line, TextProc *proc) {
    uint16_t &flags = proc->save.flags;
    if (flags & FLAG_HEADER_END) return;
    const size_t len = LineTextLength(line);
    if (!MayBeFieldOrBlank(line->text, len)) return;
    if (const MailField *field = FindField(line->text, len)) {
        if (flags & field->shownFlag) return;
        const size_t nameLen = 1u + field->restLength;
        ShowField(*field, line->text + nameLen, len - nameLen, proc);
        flags |= field->shownFlag;
    } else if (IsBlankText(line)) {
        flags |= FLAG_HEADER_END;
    }
}

}  // namespace vs_text
