/*
 * record_json.cpp - a DocumentRecord as one line of JSON Lines, and the
 * JSON of its type, character set and fields: the record's shape
 * (record_shape.h) walked by a JSON emitter.
 */
#include "vs_text/reading/record_json.h"

#include <cassert>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "vs_text/reading/json.h"
#include "vs_text/reading/record_shape.h"

namespace vs_text::reading {

namespace {

// Writes JSON into a string.  A comma goes before every member and value
// but the first of its object or array; an emitter made on a line already
// begun starts as if after an opening brace (the caller writes the commas
// between the pieces it joins).  The record's text is only opened: its
// escaped bytes and the end of the line come from the spool.
class JsonEmitter {
public:
    explicit JsonEmitter(std::string &out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view name) {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        comma_ = false;
    }
    void string(std::string_view s) {
        separate();
        AppendJsonString(out_, s);
    }
    void validUtf8(std::string_view s) {
        separate();
        AppendValidUtf8JsonString(out_, s);
    }
    template <typename Integer>
    void number(Integer n) {
        separate();
        char digits[24];
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    }
    void null() { value("null"); }
    void boolean(bool b) { value(b ? "true" : "false"); }
    void text(const TextSpool &spool) {
        assert(spool.form() == TextSpool::Form::JsonEscaped && "a line copies its text from the spool as it is");
        (void)spool;
        separate();
        out_ += '"';
        textOpen_ = true;
    }

private:
    void separate() {
        if (comma_) out_ += ',';
        comma_ = true;
    }
    void value(std::string_view literal) {
        separate();
        out_ += literal;
    }
    void open(char brace) {
        separate();
        out_ += brace;
        comma_ = false;
    }
    void close(char brace) {
        if (!textOpen_) out_ += brace;
        comma_ = true;
    }

    std::string &out_;
    bool comma_ = false;
    bool textOpen_ = false;
};

// The line as far as it does not come from the text spool: all of it for
// an error or a text file, else up to the opening quote of the text.
std::string LineBeforeText(const DocumentRecord &r) {
    std::string line;
    JsonEmitter json(line);
    shape::Record(json, r);
    if (!shape::HasText(r)) line += '\n';
    return line;
}

constexpr std::string_view kAfterText = "\"}\n";

}  // namespace

void AppendTypeJson(std::string &out, const TypeChoice &type, bool withRunnerUp) {
    JsonEmitter json(out);
    shape::Type(json, type, withRunnerUp);
}

void AppendCharSetJson(std::string &out, uint32_t charSet) {
    JsonEmitter json(out);
    shape::CharSet(json, charSet);
}

void AppendFieldsJson(std::string &out, const DocumentFields &fields) {
    JsonEmitter json(out);
    shape::Fields(json, fields);
}

void AppendAttachmentTypeJson(std::string &out, const AttachmentEntry &a) {
    JsonEmitter json(out);
    shape::AttachmentType(json, a);
}

void PrepareRecordJson(DocumentRecord &record) { record.json = LineBeforeText(record); }

bool WriteRecordJson(const DocumentRecord &r, const std::function<bool(std::string_view)> &write) {
    std::string own;
    const std::string &before = r.json.empty() ? (own = LineBeforeText(r)) : r.json;
    if (!write(before)) return false;
    if (!shape::HasText(r)) return true;
    if (!r.text->copyTo(write)) return false;
    return write(kAfterText);
}

bool PreparedJsonPieces(const DocumentRecord &r, std::vector<std::string_view> &pieces) {
    std::string_view text;
    const bool hasText = shape::HasText(r);
    if (r.json.empty() || (hasText && !r.text->inMemory(text))) return false;
    pieces.push_back(r.json);
    if (!hasText) return true;
    if (!text.empty()) pieces.push_back(text);
    pieces.push_back(kAfterText);
    return true;
}

std::string RecordJson(const DocumentRecord &record) {
    std::string line;
    WriteRecordJson(record, [&line](std::string_view piece) {
        line.append(piece);
        return true;
    });
    return line;
}

}  // namespace vs_text::reading
