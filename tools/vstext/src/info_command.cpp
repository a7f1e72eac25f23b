/*
 * info_command.cpp - "vstext info": what the stream says about a file: the
 * type it was read as and why, its character set, the From, Subject and Date
 * values, and its attachments (index, name, encoding, position of the block).
 */
#include <cstdio>
#include <optional>

#include "commands.h"
#include "json.h"
#include "messages.h"
#include "session.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/text_collector.h"

namespace vstext_cli {

namespace {

using vs_text::hostkit::AttachmentMarker;
using vs_text::hostkit::EncodingName;
using vs_text::hostkit::TextCollector;

struct FileFacts {
    std::string file;
    TypeChoice type;
    uint32_t charSet;
    vs_text::hostkit::MailFields mail;
    std::vector<AttachmentMarker> attachments;
};

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Names shown on a terminal: control characters as '?'.
std::string Printable(std::string text) {
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

std::string PlainReport(const FileFacts &f) {
    std::string out = "file:           " + Printable(f.file) + "\n";
    out += "type:           " + std::to_string(f.type.fileId) + " " + f.type.name + " (" + f.type.reason + ")\n";
    if (f.type.runnerUpId != 0)
        out += "runner-up:      " + std::to_string(f.type.runnerUpId) + " " + f.type.runnerUpName + " (" +
               f.type.runnerUpReason + ")\n";
    out += "character set:  " + vs_text::hostkit::DescribeCharSet(f.charSet).name + " (" + Hex(f.charSet) + ")\n";
    auto field = [&out](const char *label, const std::optional<std::string> &value) {
        if (value) out += std::string(label) + Printable(*value) + "\n";
    };
    field("from:           ", f.mail.from);
    field("subject:        ", f.mail.subject);
    field("date:           ", f.mail.date);
    out += "attachments:    " + std::to_string(f.attachments.size()) + "\n";
    for (const AttachmentMarker &m : f.attachments) {
        char line[512];
        std::snprintf(line, sizeof line, "  %u  %s  %s  block at byte %u (flags %s)\n", m.index,
                      Printable(m.name.empty() ? "(no name)" : m.name).c_str(), EncodingName(m.flags).c_str(),
                      static_cast<unsigned>(m.position), Hex(m.flags).c_str());
        out += line;
    }
    return out;
}

std::string JsonOptional(const std::optional<std::string> &value) {
    return value ? JsonString(*value) : "null";
}

std::string JsonReport(const FileFacts &f) {
    std::string out = "{\"file\":" + JsonString(f.file);
    out += ",\"type\":{\"id\":" + std::to_string(f.type.fileId) + ",\"name\":" + JsonString(f.type.name) +
           ",\"reason\":" + JsonString(f.type.reason) + ",\"runnerUp\":" +
           (f.type.runnerUpId == 0 ? std::string("null")
                                   : "{\"id\":" + std::to_string(f.type.runnerUpId) + ",\"name\":" +
                                         JsonString(f.type.runnerUpName) + ",\"reason\":" +
                                         JsonString(f.type.runnerUpReason) + "}") +
           "}";
    out += ",\"charSet\":{\"id\":" + std::to_string(f.charSet) +
           ",\"name\":" + JsonString(vs_text::hostkit::DescribeCharSet(f.charSet).name) + "}";
    out += ",\"from\":" + JsonOptional(f.mail.from) + ",\"subject\":" + JsonOptional(f.mail.subject) +
           ",\"date\":" + JsonOptional(f.mail.date);
    out += ",\"attachments\":[";
    for (const AttachmentMarker &m : f.attachments) {
        out += m.index > 1 ? "," : "";
        out += "{\"index\":" + std::to_string(m.index) + ",\"name\":" + JsonString(m.name) +
               ",\"encoding\":" + JsonString(EncodingName(m.flags)) + ",\"position\":" +
               std::to_string(m.position) + ",\"flags\":" + std::to_string(m.flags) + "}";
    }
    return out + "]}\n";
}

}  // namespace

int RunInfo(const InfoOptions &options) {
    try {
        auto library = LoadFilter(options);
        TypeRequest request = ParseTypeRequest(options.type, *library);
        TextCollector collector(nullptr);
        Session session = OpenSession(options.file, request, *library, collector);
        collector.start(session.document->charSet());
        session.document->readToEnd(PolicyOf(options));
        FileFacts facts{session.input.displayName, session.type, session.document->charSet(),
                        collector.mailFields(), collector.markers()};
        std::string report = options.json ? JsonReport(facts) : PlainReport(facts);
        if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() || std::fflush(stdout) != 0)
            throw CommandError("cannot write to standard output");
    } catch (const CommandError &e) {
        ReportError(e.what());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace vstext_cli
