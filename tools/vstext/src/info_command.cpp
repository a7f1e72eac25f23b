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

namespace vs_text::cli {

namespace {

using vs_text::hostkit::AttachmentMarker;
using vs_text::hostkit::EncodingName;
using vs_text::hostkit::MailAttachment;
using vs_text::hostkit::MailTextPart;
using vs_text::hostkit::TextCollector;
using vs_text::hostkit::WindowMarker;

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

std::string PlainHead(const std::string &file, const TypeChoice &type, uint32_t charSet) {
    std::string out = "file:           " + Printable(file) + "\n";
    out += "type:           " + std::to_string(type.fileId) + " " + type.name + " (" + type.reason + ")\n";
    if (type.runnerUpId != 0)
        out += "runner-up:      " + std::to_string(type.runnerUpId) + " " + type.runnerUpName + " (" +
               type.runnerUpReason + ")\n";
    // A set named to the host kit has an id of this process only: the
    // name tells it.
    if (vs_text::hostkit::IsNamedCharSet(charSet))
        return out + "character set:  " + vs_text::hostkit::DescribeCharSet(charSet).name +
               " (read by the host kit from the bytes the filter passes on)\n";
    return out + "character set:  " + vs_text::hostkit::DescribeCharSet(charSet).name + " (" + Hex(charSet) + ")\n";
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

std::string JsonHead(const std::string &file, const TypeChoice &type, uint32_t charSet) {
    std::string out = "{\"file\":" + JsonString(file);
    out += ",\"type\":{\"id\":" + std::to_string(type.fileId) + ",\"name\":" + JsonString(type.name) +
           ",\"reason\":" + JsonString(type.reason) + ",\"runnerUp\":" +
           (type.runnerUpId == 0 ? std::string("null")
                                 : "{\"id\":" + std::to_string(type.runnerUpId) + ",\"name\":" +
                                       JsonString(type.runnerUpName) + ",\"reason\":" +
                                       JsonString(type.runnerUpReason) + "}") +
           "}";
    return out + ",\"charSet\":{\"id\":" + std::to_string(charSet) +
           ",\"name\":" + JsonString(vs_text::hostkit::DescribeCharSet(charSet).name) +
           (vs_text::hostkit::IsNamedCharSet(charSet) ? ",\"readByHostKit\":true}" : "}");
}

// The report, written as the messages come: a mailbox of any size needs
// the memory of one message.  A mailbox's messages follow one another (in
// JSON an array), its count after them.
class Report {
public:
    Report(bool json, std::string file, TypeChoice type) : json_(json), file_(std::move(file)), type_(std::move(type)) {}

    void message(uint32_t charSet, const MessageFacts &m) {
        if (count_++ == 0) {
            mailbox_ = m.number > 0;
            write(json_ ? JsonHead(file_, type_, charSet) + (mailbox_ ? ",\"messages\":[" : ",")
                        : PlainHead(file_, type_, charSet));
        }
        if (!mailbox_) {
            write(json_ ? JsonMessage(m) + "}\n" : PlainMessage(m, ""));
        } else if (json_) {
            write(std::string(count_ > 1 ? "," : "") + "{\"number\":" + std::to_string(m.number) +
                  ",\"offset\":" + std::to_string(m.offset) + "," + JsonMessage(m) + "}");
        } else {
            write("message " + std::to_string(m.number) + " at byte " + std::to_string(m.offset) + "\n" +
                  PlainMessage(m, "  "));
        }
    }

    // Throws CommandError when standard output failed.
    void end() {
        if (mailbox_) write(json_ ? "]}\n" : "messages:       " + std::to_string(count_) + "\n");
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw CommandError("cannot write to standard output");
    }

private:
    void write(const std::string &text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    bool json_;
    std::string file_;
    TypeChoice type_;
    unsigned count_ = 0;
    bool mailbox_ = false;
};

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

void Gather(const InfoOptions &options, const vs_text::hostkit::FilterLibrary &library, const TypeRequest &request) {
    Session session = OpenInputSession(options.file, request, library);
    Report report(options.json, session.input.displayName, session.type);
    if (ReadsAsMail(session.type)) {
        ReadMail(session, library, {}, nullptr, PolicyOf(options),
                 [&report](const MessageFacts &message, vs_text::hostkit::Document &document) {
                     report.message(document.charSet(), message);
                 });
    } else if (OverOneStream(session.input)) {
        PlainFile big = ReadPlainFileInPieces(session, library);
        report.message(big.charSet, PlainFacts(big.mail, big.markers));
    } else {
        TextCollector collector(nullptr);
        session.document = OpenDocument(session, WholeFileInput(session), library, collector);
        collector.start(session.document->charSet());
        session.document->readToEnd(PolicyOf(options));
        std::vector<WindowMarker> markers;
        for (const AttachmentMarker &m : collector.markers()) markers.push_back({m, 0});
        report.message(session.document->charSet(), PlainFacts(collector.mailFields(), markers));
    }
    report.end();
}

}  // namespace

int RunInfo(const InfoOptions &options) {
    try {
        auto library = LoadFilter(options);
        TypeRequest request = ParseTypeRequest(options.type, *library, options.charSet);
        Gather(options, *library, request);
    } catch (const CommandError &e) {
        ReportError(e.what());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace vs_text::cli
