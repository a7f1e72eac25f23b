/*
 * extract_json.cpp - a DocumentRecord as one line of JSON Lines.
 *
 * The id comes first, so that --resume finds it at the start of the line,
 * and the text last, so that it can be copied from its spool in pieces.
 * A failed document has an "error" object where the text would be.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract_document.h"
#include "json.h"
#include "vs_text/hostkit/charset.h"

namespace vs_text::cli {

namespace {

std::string JsonOptional(const std::optional<std::string> &value) { return value ? JsonString(*value) : "null"; }

std::string AttachmentJson(const AttachmentFacts &a) {
    std::string out = "{\"index\":" + std::to_string(a.index) + ",\"name\":" + JsonString(a.name) +
                      ",\"encoding\":" + JsonString(a.encoding);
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
    if (r.error) return out;
    out += ",\"type\":{\"id\":" + std::to_string(r.type.fileId) + ",\"name\":" + JsonString(r.type.name) +
           ",\"reason\":" + JsonString(r.type.reason) + "}";
    out += ",\"charSet\":{\"id\":" + std::to_string(r.charSet) +
           ",\"name\":" + JsonString(vs_text::hostkit::DescribeCharSet(r.charSet).name) + "}";
    out += ",\"from\":" + JsonOptional(r.mail.from) + ",\"subject\":" + JsonOptional(r.mail.subject) +
           ",\"date\":" + JsonOptional(r.mail.date);
    out += ",\"attachments\":[";
    for (size_t i = 0; i < r.attachments.size(); ++i) out += (i ? "," : "") + AttachmentJson(r.attachments[i]);
    out += "],\"limit\":";
    out += r.limit.empty() ? "null" : JsonString(r.limit);
    return out;
}

// The line as far as it does not come from the text spool: all of it for
// an error or a text file, else up to the opening quote of the text.
std::string LineBeforeText(const DocumentRecord &r) {
    std::string head = Head(r);
    if (r.error)
        return head + ",\"error\":{\"stage\":" + JsonString(r.error->stage) + ",\"message\":" +
               JsonString(r.error->message) + "}}\n";
    if (!r.textFile.empty()) return head + ",\"textFile\":" + JsonString(r.textFile) + "}\n";
    return head + ",\"text\":\"";
}

bool HasText(const DocumentRecord &r) { return !r.error && r.textFile.empty(); }

constexpr std::string_view kAfterText = "\"}\n";

}  // namespace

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

}  // namespace vs_text::cli
