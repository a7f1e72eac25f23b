/*
 * record_json.cpp - a DocumentRecord as one line of JSON Lines, and the
 * JSON of its type, character set and fields.
 */
#include "vs_text/reading/record_json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vs_text/hostkit/charset.h"
#include "vs_text/reading/json.h"

namespace vs_text::reading {

namespace {

std::string JsonOptional(const std::optional<std::string> &value) { return value ? JsonString(*value) : "null"; }

std::string AddressesJson(const std::vector<vs_text::hostkit::MailAddressEntry> &list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ",{\"name\":" : "{\"name\":") + JsonOptional(list[i].name) +
               ",\"address\":" + JsonString(list[i].address) + "}";
    return out + "]";
}

std::string StringsJson(const std::vector<std::string> &list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + JsonString(list[i]);
    return out + "]";
}

std::string AttachmentJson(const AttachmentEntry &a) {
    std::string out = "{\"index\":" + std::to_string(a.index) + ",\"name\":" + JsonString(a.name) +
                      ",\"encoding\":" + JsonString(a.encoding) + ",";
    AppendAttachmentTypeJson(out, a);
    if (!a.error.empty()) return out + ",\"error\":" + JsonString(a.error) + "}";
    out += ",\"size\":" + std::to_string(a.size) + ",\"sha256\":" + JsonString(a.sha256);
    if (!a.written.empty()) out += ",\"written\":" + JsonString(a.written);
    return out + "}";
}

// Everything before the text or the error.
std::string Head(const DocumentRecord &r) {
    std::string out = "{\"id\":" + JsonString(r.id) + ",\"path\":" + JsonString(r.path);
    if (!r.parent.empty()) out += ",\"parent\":" + JsonString(r.parent) + ",\"name\":" + JsonString(r.name);
    out += ",\"depth\":" + std::to_string(r.depth);
    out += ",\"range\":";
    out += r.range ? "[" + std::to_string(r.range->first) + "," + std::to_string(r.range->second) + "]" : "null";
    if (!r.skipped.empty()) {
        out += ',';
        AppendTypeJson(out, r.type, false);
        const uint64_t size = r.range ? r.range->second - r.range->first : 0;
        return out + ",\"skipped\":" + JsonString(r.skipped) + ",\"reason\":" + JsonString(r.type.binary) +
               ",\"size\":" + std::to_string(size);
    }
    if (r.error) return out;
    out += ',';
    AppendTypeJson(out, r.type, false);
    out += ',';
    AppendCharSetJson(out, r.charSet);
    out += ',';
    AppendFieldsJson(out, r.fields);
    out += ",\"attachments\":[";
    for (size_t i = 0; i < r.attachments.size(); ++i) out += (i ? "," : "") + AttachmentJson(r.attachments[i]);
    out += "],\"limit\":";
    out += r.limit.empty() ? "null" : JsonString(r.limit);
    out += ",\"body\":";
    if (r.body)
        AppendValidUtf8JsonString(out, *r.body);
    else
        out += "null";
    return out;
}

// The line as far as it does not come from the text spool: all of it for
// an error or a text file, else up to the opening quote of the text.
std::string LineBeforeText(const DocumentRecord &r) {
    std::string head = Head(r);
    if (!r.skipped.empty()) return head + "}\n";
    if (r.error)
        return head + ",\"error\":{\"stage\":" + JsonString(r.error->stage) + ",\"message\":" +
               JsonString(r.error->message) + "}}\n";
    if (!r.textFile.empty()) return head + ",\"textFile\":" + JsonString(r.textFile) + "}\n";
    if (!r.text) return head + "}\n";  // the text left out
    return head + ",\"text\":\"";
}

bool HasText(const DocumentRecord &r) { return !r.error && r.skipped.empty() && r.textFile.empty() && r.text; }

constexpr std::string_view kAfterText = "\"}\n";

}  // namespace

void AppendTypeJson(std::string &out, const TypeChoice &type, bool withRunnerUp) {
    out += "\"type\":{\"id\":" + std::to_string(type.fileId) + ",\"name\":" + JsonString(type.name) +
           ",\"reason\":" + JsonString(type.reason);
    if (withRunnerUp) {
        out += ",\"runnerUp\":";
        out += type.runnerUpId == 0 ? std::string("null")
                                    : "{\"id\":" + std::to_string(type.runnerUpId) + ",\"name\":" +
                                          JsonString(type.runnerUpName) + ",\"reason\":" +
                                          JsonString(type.runnerUpReason) + "}";
    }
    out += '}';
}

void AppendCharSetJson(std::string &out, uint32_t charSet) {
    out += "\"charSet\":{\"id\":" + std::to_string(charSet) +
           ",\"name\":" + JsonString(vs_text::hostkit::DescribeCharSet(charSet).name) +
           (vs_text::hostkit::IsNamedCharSet(charSet) ? ",\"readByHostKit\":true}" : "}");
}

void AppendFieldsJson(std::string &out, const DocumentFields &fields) {
    out += "\"from\":" + JsonOptional(fields.from) + ",\"subject\":" + JsonOptional(fields.subject) +
           ",\"date\":" + JsonOptional(fields.date);
    if (!fields.cut.empty()) {
        out += ",\"cut\":[";  // the fields kept to their first bytes only
        for (size_t i = 0; i < fields.cut.size(); ++i) out += (i > 0 ? "," : "") + JsonString(fields.cut[i]);
        out += ']';
    }
    out += ",\"dateIso\":" + JsonOptional(fields.dateIso);
    const vs_text::hostkit::MailAddressFields &a = fields.addresses;
    out += ",\"addresses\":{\"from\":" + AddressesJson(a.from) + ",\"sender\":" + AddressesJson(a.sender) +
           ",\"replyTo\":" + AddressesJson(a.replyTo) + ",\"to\":" + AddressesJson(a.to) +
           ",\"cc\":" + AddressesJson(a.cc) + ",\"bcc\":" + AddressesJson(a.bcc) + "}";
    out += ",\"messageId\":" + JsonOptional(fields.messageId) + ",\"inReplyTo\":" + StringsJson(fields.inReplyTo) +
           ",\"references\":" + StringsJson(fields.references) + ",\"headers\":[";
    for (size_t i = 0; i < fields.headers.size(); ++i)
        out += (i ? ",[" : "[") + JsonString(fields.headers[i].first) + "," + JsonString(fields.headers[i].second) + "]";
    out += ']';
}

void AppendAttachmentTypeJson(std::string &out, const AttachmentEntry &a) {
    out += "\"contentType\":" + JsonString(a.contentType) + ",\"contentId\":" + JsonOptional(a.contentId) +
           ",\"disposition\":" + (a.disposition.empty() ? std::string("null") : JsonString(a.disposition));
}

void PrepareRecordJson(DocumentRecord &record) { record.json = LineBeforeText(record); }

bool WriteRecordJson(const DocumentRecord &r, const std::function<bool(std::string_view)> &write) {
    std::string own;
    const std::string &before = r.json.empty() ? (own = LineBeforeText(r)) : r.json;
    if (!write(before)) return false;
    if (!HasText(r)) return true;
    if (r.text && !r.text->copyTo(write)) return false;
    return write(kAfterText);
}

bool PreparedJsonPieces(const DocumentRecord &r, std::vector<std::string_view> &pieces) {
    std::string_view text;
    if (r.json.empty() || (HasText(r) && r.text && !r.text->inMemory(text))) return false;
    pieces.push_back(r.json);
    if (!HasText(r)) return true;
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
