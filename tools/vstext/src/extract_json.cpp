/*
 * extract_json.cpp - a DocumentRecord as one line of JSON Lines.
 *
 * The id comes first, so that --resume finds it at the start of the line,
 * and the text last, so that it can be copied from its spool in pieces.
 * A failed document has an "error" object where the text would be.
 */
#include <optional>
#include <string>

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

}  // namespace

bool WriteRecordJson(const DocumentRecord &r, const std::function<bool(std::string_view)> &write) {
    std::string head = Head(r);
    if (r.error) {
        head += ",\"error\":{\"stage\":" + JsonString(r.error->stage) + ",\"message\":" +
                JsonString(r.error->message) + "}}\n";
        return write(head);
    }
    if (!r.textFile.empty()) return write(head + ",\"textFile\":" + JsonString(r.textFile) + "}\n");
    head += ",\"text\":\"";
    if (!write(head)) return false;
    if (r.text && !r.text->copyTo(write)) return false;
    return write("\"}\n");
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
