/*
 * info_command.cpp - "vstext info": what the stream says about a file: the
 * type it was read as and why, its character set, the From, Subject and Date
 * values, the text parts of a mail with the set each was read in, and its
 * attachments (index, name, encoding, where the block is).  A mailbox gives
 * these for each message, numbered, with the byte offset it starts at.
 */
#include <cstdio>
#include <optional>

#include "commands.h"
#include "json.h"
#include "mail_reading.h"
#include "messages.h"
#include "session.h"
#include "text_pieces.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/text_collector.h"

namespace vstext_cli {

namespace {

using vs_text::hostkit::AttachmentMarker;
using vs_text::hostkit::EncodingName;
using vs_text::hostkit::MailAttachment;
using vs_text::hostkit::MailTextPart;
using vs_text::hostkit::TextCollector;
using vs_text::hostkit::WindowMarker;

struct FileFacts {
    std::string file;
    TypeChoice type;
    uint32_t charSet = 0;
    bool mailbox = false;
    std::vector<MessageFacts> messages;  // one unless the file is a mailbox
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

std::string Where(const MailAttachment &a) {
    if (!a.embedded) return std::to_string(a.size) + " bytes in the part's lines";
    return "block at byte " + std::to_string(a.windowStart + a.position) + " (flags " + Hex(a.flags) + ")";
}

std::string PlainMessage(const MessageFacts &m, const std::string &indent) {
    std::string out;
    auto field = [&](const char *label, const std::optional<std::string> &value) {
        if (value) out += indent + label + Printable(*value) + "\n";
    };
    field("from:           ", m.mail.from);
    field("subject:        ", m.mail.subject);
    field("date:           ", m.mail.date);
    if (!m.textParts.empty()) {
        out += indent + "text parts:     " + std::to_string(m.textParts.size()) + "\n";
        for (const MailTextPart &t : m.textParts)
            out += indent + "  " + std::to_string(t.index) + "  " + Printable(t.contentType) + "  read as " +
                   t.readWith + (t.declaredCharset.empty() ? "" : " (declared " + Printable(t.declaredCharset) + ")") +
                   "  " + Printable(t.encoding) + "\n";
    }
    out += indent + "attachments:    " + std::to_string(m.attachments.size()) + "\n";
    for (const MailAttachment &a : m.attachments)
        out += indent + "  " + std::to_string(a.index) + "  " + Printable(a.name.empty() ? "(no name)" : a.name) +
               "  " + Printable(a.encoding) + "  " + Where(a) + "\n";
    return out;
}

std::string PlainReport(const FileFacts &f) {
    std::string out = "file:           " + Printable(f.file) + "\n";
    out += "type:           " + std::to_string(f.type.fileId) + " " + f.type.name + " (" + f.type.reason + ")\n";
    if (f.type.runnerUpId != 0)
        out += "runner-up:      " + std::to_string(f.type.runnerUpId) + " " + f.type.runnerUpName + " (" +
               f.type.runnerUpReason + ")\n";
    out += "character set:  " + vs_text::hostkit::DescribeCharSet(f.charSet).name + " (" + Hex(f.charSet) + ")\n";
    if (!f.mailbox) return out + PlainMessage(f.messages.front(), "");
    out += "messages:       " + std::to_string(f.messages.size()) + "\n";
    for (const MessageFacts &m : f.messages)
        out += "message " + std::to_string(m.number) + " at byte " + std::to_string(m.offset) + "\n" +
               PlainMessage(m, "  ");
    return out;
}

std::string JsonOptional(const std::optional<std::string> &value) {
    return value ? JsonString(*value) : "null";
}

// The fields of one message, without the braces.
std::string JsonMessage(const MessageFacts &m) {
    std::string out = "\"from\":" + JsonOptional(m.mail.from) + ",\"subject\":" + JsonOptional(m.mail.subject) +
                      ",\"date\":" + JsonOptional(m.mail.date);
    out += ",\"textParts\":[";
    for (const MailTextPart &t : m.textParts) {
        out += t.index > 1 ? "," : "";
        out += "{\"index\":" + std::to_string(t.index) + ",\"contentType\":" + JsonString(t.contentType) +
               ",\"declaredCharset\":" + JsonString(t.declaredCharset) + ",\"readWith\":" + JsonString(t.readWith) +
               ",\"encoding\":" + JsonString(t.encoding) + "}";
    }
    out += "],\"attachments\":[";
    for (const MailAttachment &a : m.attachments) {
        out += a.index > 1 ? "," : "";
        out += "{\"index\":" + std::to_string(a.index) + ",\"name\":" + JsonString(a.name) +
               ",\"encoding\":" + JsonString(a.encoding) + ",\"contentType\":" + JsonString(a.contentType);
        if (a.embedded)
            out += ",\"position\":" + std::to_string(a.position) + ",\"flags\":" + std::to_string(a.flags) +
                   ",\"offset\":" + std::to_string(a.windowStart + a.position) + "}";
        else
            out += ",\"size\":" + std::to_string(a.size) + "}";
    }
    return out + "]";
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
    if (!f.mailbox) return out + "," + JsonMessage(f.messages.front()) + "}\n";
    out += ",\"messages\":[";
    for (const MessageFacts &m : f.messages) {
        out += m.number > 1 ? "," : "";
        out += "{\"number\":" + std::to_string(m.number) + ",\"offset\":" + std::to_string(m.offset) + "," +
               JsonMessage(m) + "}";
    }
    return out + "]}\n";
}

// A file that is not mail: the filter's own fields and markers.
MessageFacts PlainFacts(const vs_text::hostkit::MailFields &mail, const std::vector<WindowMarker> &markers) {
    MessageFacts facts;
    facts.mail = mail;
    unsigned index = 0;
    for (const WindowMarker &m : markers) {
        MailAttachment a = AttachmentOf(m);
        a.index = ++index;
        a.encoding = EncodingName(a.flags);
        facts.attachments.push_back(std::move(a));
    }
    return facts;
}

FileFacts Gather(const InfoOptions &options, const vs_text::hostkit::FilterLibrary &library,
                 const TypeRequest &request) {
    Session session = OpenInputSession(options.file, request, library);
    FileFacts facts{session.input.displayName, session.type, 0, false, {}};
    if (ReadsAsMail(session.type)) {
        ReadMail(session, library, {}, nullptr, PolicyOf(options),
                 [&facts](const MessageFacts &message, vs_text::hostkit::Document &document) {
                     facts.charSet = document.charSet();
                     facts.mailbox = message.number > 0;
                     facts.messages.push_back(message);
                     for (MailAttachment &a : facts.messages.back().attachments) std::string().swap(a.bytes);
                 });
        return facts;
    }
    if (OverOneStream(session.input)) {
        PlainFile big = ReadPlainFileInPieces(session, library);
        facts.charSet = big.charSet;
        facts.messages.push_back(PlainFacts(big.mail, big.markers));
        return facts;
    }
    TextCollector collector(nullptr);
    session.document = OpenDocument(session, WholeFileInput(session), library, collector);
    collector.start(session.document->charSet());
    session.document->readToEnd(PolicyOf(options));
    facts.charSet = session.document->charSet();
    std::vector<WindowMarker> markers;
    for (const AttachmentMarker &m : collector.markers()) markers.push_back({m, 0});
    facts.messages.push_back(PlainFacts(collector.mailFields(), markers));
    return facts;
}

}  // namespace

int RunInfo(const InfoOptions &options) {
    try {
        auto library = LoadFilter(options);
        TypeRequest request = ParseTypeRequest(options.type, *library);
        FileFacts facts = Gather(options, *library, request);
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
