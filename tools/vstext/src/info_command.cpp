/*
 * info_command.cpp - "vstext info": what the reading route found in a
 * file: the type it was read as and why, its character set, the From,
 * Subject and Date values, the text parts of a mail with the set each was
 * read in, and its attachments (index, name, encoding, size, where the
 * bytes are).  A mailbox gives these for each message, numbered, with the
 * byte offset it starts at.
 */
#include <cstdio>
#include <optional>

#include "commands.h"
#include "messages.h"
#include "session.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/mail_view.h"
#include "vs_text/reading/json.h"
#include "vs_text/reading/record_json.h"

namespace vs_text::cli {

namespace {

using vs_text::hostkit::MailTextPart;
using vs_text::reading::AttachmentEntry;
using vs_text::reading::AttachmentSource;
using vs_text::reading::DocumentRecord;
using vs_text::reading::JsonString;
using vs_text::reading::OpenDocument;
using vs_text::reading::TypeChoice;

// At most "0x", eight digits and the ending NUL, 11 bytes, so text never cuts the value short; 255
// gives 0x000000FF.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Names shown on a terminal: control characters as '?' (messages use the
// route's Printable, which writes them as \xNN).
std::string Shown(std::string text) {
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// The size of an attachment: its bytes read through their source.
void Measure(OpenDocument &document, AttachmentEntry &a) {
    try {
        std::unique_ptr<vs_text::reading::AttachmentReader> bytes = document.openAttachment(a);
        char piece[64 * 1024];
        for (size_t n; (n = bytes->read(piece, sizeof piece)) != 0;) a.size += n;
    } catch (const std::exception &e) {
        a.error = e.what();
    }
}

std::string Where(const AttachmentEntry &a) {
    std::string size = a.error.empty() ? std::to_string(a.size) + " bytes" : "cannot be decoded (" + a.error + ")";
    switch (a.source.kind) {
    case AttachmentSource::Kind::Block:
        return size + ", block at byte " + std::to_string(a.source.offset()) + " (flags " + Hex(a.source.flags) + ")";
    case AttachmentSource::Kind::Body: return size + ", body at byte " + std::to_string(a.source.offset());
    case AttachmentSource::Kind::Lines: break;
    }
    return size + " in the part's lines";
}

// The addresses of a field as a reader writes them: "Name <address>, ...";
// nullopt when there are none.
std::optional<std::string> AddressLine(const std::vector<vs_text::hostkit::MailAddressEntry> &list) {
    if (list.empty()) return std::nullopt;
    std::string line;
    for (const vs_text::hostkit::MailAddressEntry &a : list) {
        if (!line.empty()) line += ", ";
        if (!a.name) {
            line += a.address;
            continue;
        }
        // A name with a comma or another special is quoted, so that the line reads back as the same list.
        bool quoted = a.name->find_first_of(",;:<>@\"()[]\\") != std::string::npos;
        line += (quoted ? "\"" + *a.name + "\"" : *a.name) + " <" + a.address + ">";
    }
    return line;
}

std::string PlainMessage(const DocumentRecord &m, const std::string &indent) {
    std::string out;
    auto field = [&](const char *label, const std::optional<std::string> &value) {
        if (value) out += indent + label + Shown(*value) + "\n";
    };
    field("from:           ", m.fields.from);
    field("to:             ", AddressLine(m.fields.addresses.to));
    field("cc:             ", AddressLine(m.fields.addresses.cc));
    field("subject:        ", m.fields.subject);
    field("date:           ", m.fields.date);
    for (const std::string &name : m.fields.cut)
        out += indent + "cut:            " + name + " (only its first " +
               std::to_string(vs_text::hostkit::MailView::kFieldBytes) + " bytes are kept)\n";
    if (!m.textParts.empty()) {
        out += indent + "text parts:     " + std::to_string(m.textParts.size()) + "\n";
        for (const MailTextPart &t : m.textParts)
            out += indent + "  " + std::to_string(t.index) + "  " + Shown(t.contentType) + "  read as " +
                   t.readWith +
                   (!t.charsetReason.empty()        ? " (" + Shown(t.charsetReason) + ")"
                    : t.declaredCharset.empty() ? ""
                                                : " (declared " + Shown(t.declaredCharset) + ")") +
                   "  " + Shown(t.encoding) + "\n";
    }
    out += indent + "attachments:    " + std::to_string(m.attachments.size()) + "\n";
    for (const AttachmentEntry &a : m.attachments)
        out += indent + "  " + std::to_string(a.index) + "  " + Shown(a.name.empty() ? "(no name)" : a.name) +
               "  " + Shown(a.encoding) + "  " + Where(a) + "\n";
    return out;
}

std::string PlainHead(const std::string &file, const TypeChoice &type, uint32_t charSet) {
    std::string out = "file:           " + Shown(file) + "\n";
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

std::string JsonAttachment(const AttachmentEntry &a) {
    std::string out = "{\"index\":" + std::to_string(a.index) + ",\"name\":" + JsonString(a.name) +
                      ",\"encoding\":" + JsonString(a.encoding) + ",";
    vs_text::reading::AppendAttachmentTypeJson(out, a);
    if (a.source.kind == AttachmentSource::Kind::Block)
        out += ",\"position\":" + std::to_string(a.source.position) + ",\"flags\":" + std::to_string(a.source.flags);
    if (a.source.kind != AttachmentSource::Kind::Lines) out += ",\"offset\":" + std::to_string(a.source.offset());
    if (!a.error.empty()) return out + ",\"size\":null,\"error\":" + JsonString(a.error) + "}";
    return out + ",\"size\":" + std::to_string(a.size) + "}";
}

// The fields of one message, without the braces.
std::string JsonMessage(const DocumentRecord &m) {
    std::string out;
    vs_text::reading::AppendFieldsJson(out, m.fields);
    out += ",\"textParts\":[";
    for (const MailTextPart &t : m.textParts) {
        out += t.index > 1 ? "," : "";
        out += "{\"index\":" + std::to_string(t.index) + ",\"contentType\":" + JsonString(t.contentType) +
               ",\"declaredCharset\":" + JsonString(t.declaredCharset) + ",\"readWith\":" + JsonString(t.readWith) +
               ",\"encoding\":" + JsonString(t.encoding) +
               (t.charsetReason.empty() ? "" : ",\"charsetReason\":" + JsonString(t.charsetReason)) + "}";
    }
    out += "],\"attachments\":[";
    for (const AttachmentEntry &a : m.attachments) out += (a.index > 1 ? "," : "") + JsonAttachment(a);
    return out + "]";
}

std::string JsonHead(const std::string &file, const TypeChoice &type, uint32_t charSet) {
    std::string out = "{\"file\":" + JsonString(file) + ",";
    vs_text::reading::AppendTypeJson(out, type, true);
    out += ',';
    vs_text::reading::AppendCharSetJson(out, charSet);
    return out;
}

// The report, written as the documents come: a mailbox of any size needs
// the memory of one message.  A mailbox's messages follow one another (in
// JSON an array), its count after them.
class Report final : public vs_text::reading::DocumentVisitor {
public:
    explicit Report(bool json) : json_(json) {}

    void begin(const std::string &file, const TypeChoice &type, bool mailbox) override {
        file_ = file;
        type_ = type;
        mailbox_ = mailbox;
    }

    bool read(DocumentRecord &m, OpenDocument &document) override {
        for (AttachmentEntry &a : m.attachments) Measure(document, a);
        if (count_++ == 0)
            write(json_ ? JsonHead(file_, type_, m.charSet) + (mailbox_ ? ",\"messages\":[" : ",")
                        : PlainHead(file_, type_, m.charSet));
        if (!mailbox_) {
            write(json_ ? JsonMessage(m) + "}\n" : PlainMessage(m, ""));
        } else if (json_) {
            write(std::string(count_ > 1 ? "," : "") + "{\"number\":" + std::to_string(m.message) +
                  ",\"offset\":" + std::to_string(m.messageOffset) + "," + JsonMessage(m) + "}");
        } else {
            write("message " + std::to_string(m.message) + " at byte " + std::to_string(m.messageOffset) + "\n" +
                  PlainMessage(m, "  "));
        }
        return true;
    }

    void failed(const DocumentRecord &record) override {
        std::fflush(stdout);
        ReportError(record.error->message);
        failures_ = true;
    }

    // Throws CommandError when standard output failed.
    void end() {
        if (mailbox_ && count_ > 0) write(json_ ? "]}\n" : "messages:       " + std::to_string(count_) + "\n");
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw CommandError("cannot write to standard output");
    }
    bool failures() const { return failures_; }

private:
    void write(const std::string &text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    bool json_;
    std::string file_;
    TypeChoice type_;
    bool mailbox_ = false;
    unsigned count_ = 0;
    bool failures_ = false;
};

}  // namespace

int RunInfo(const InfoOptions &options) {
    try {
        auto library = LoadFilter(options);
        vs_text::reading::ReadSettings settings = SettingsOf(options, *library);
        settings.pieceJobs = 0;  // a file over 4 GiB on every core
        Report report(options.json);
        vs_text::reading::ReadInput(*library, options.file, settings, report);
        report.end();
        return report.failures() ? kExitFailure : kExitOk;
    } catch (const std::exception &e) {
        return ReportFailure("cannot read " + QuotedInput(options.file), e);
    }
}

}  // namespace vs_text::cli
