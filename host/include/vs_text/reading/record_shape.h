/*
 * record_shape.h - the shape of a DocumentRecord: its members, their names,
 * their order and when each is there, written once for every form a record
 * takes (a JSON Lines line, the Python module's dicts, the parts of "vstext
 * info --json").  The form is the emitter's:
 *
 *   beginObject() endObject() beginArray() endArray()
 *   key(name)          the name of the member whose value comes next (a literal)
 *   string(s)          bytes meant as UTF-8 (a file name can hold any); the
 *                      bytes that are not well-formed become U+FFFD
 *   validUtf8(s)       text known to be well-formed UTF-8 (a mail's body)
 *   number(n)          an integer
 *   null() boolean(b)
 *   text(spool)        the record's text, held escaped in its spool: always
 *                      the last member of the record, so that a line can
 *                      copy it from the spool in pieces
 *
 * The id comes first, so that --resume finds it at the start of the line.
 */
#ifndef VS_TEXT_READING_RECORD_SHAPE_H
#define VS_TEXT_READING_RECORD_SHAPE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vs_text/hostkit/charset.h"
#include "vs_text/reading/record.h"
#include "vs_text/reading/type_choice.h"

namespace vs_text::reading::shape {

template <typename Out>
void OptionalString(Out &out, const std::optional<std::string> &value) {
    if (value)
        out.string(*value);
    else
        out.null();
}

// A string that says nothing when empty.
template <typename Out>
void StringOrNull(Out &out, const std::string &value) {
    if (value.empty())
        out.null();
    else
        out.string(value);
}

template <typename Out>
void Strings(Out &out, const std::vector<std::string> &list) {
    out.beginArray();
    for (const std::string &s : list) out.string(s);
    out.endArray();
}

template <typename Out>
void Addresses(Out &out, const std::vector<vs_text::hostkit::MailAddressEntry> &list) {
    out.beginArray();
    for (const vs_text::hostkit::MailAddressEntry &a : list) {
        out.beginObject();
        out.key("name"), OptionalString(out, a.name);
        out.key("address"), out.string(a.address);
        out.endObject();
    }
    out.endArray();
}

// "type":{"id":...,"name":...,"reason":...}, with "runnerUp" (null or an
// object of the same three) when withRunnerUp.
template <typename Out>
void Type(Out &out, const TypeChoice &type, bool withRunnerUp) {
    out.key("type"), out.beginObject();
    out.key("id"), out.number(type.fileId);
    out.key("name"), out.string(type.name);
    out.key("reason"), out.string(type.reason);
    if (withRunnerUp) {
        out.key("runnerUp");
        if (type.runnerUpId == 0) {
            out.null();
        } else {
            out.beginObject();
            out.key("id"), out.number(type.runnerUpId);
            out.key("name"), out.string(type.runnerUpName);
            out.key("reason"), out.string(type.runnerUpReason);
            out.endObject();
        }
    }
    out.endObject();
}

// "charSet":{"id":...,"name":...}; a set named to the host kit (whose id
// holds in this process only) says so.
template <typename Out>
void CharSet(Out &out, uint32_t charSet) {
    out.key("charSet"), out.beginObject();
    out.key("id"), out.number(charSet);
    out.key("name"), out.string(vs_text::hostkit::DescribeCharSet(charSet).name);
    if (vs_text::hostkit::IsNamedCharSet(charSet)) out.key("readByHostKit"), out.boolean(true);
    out.endObject();
}

// The fields, as members: "from", "subject", "date" (null when absent), ...
template <typename Out>
void Fields(Out &out, const DocumentFields &fields) {
    out.key("from"), OptionalString(out, fields.from);
    out.key("subject"), OptionalString(out, fields.subject);
    out.key("date"), OptionalString(out, fields.date);
    if (!fields.cut.empty()) out.key("cut"), Strings(out, fields.cut);  // kept to their first bytes only
    out.key("dateIso"), OptionalString(out, fields.dateIso);
    const vs_text::hostkit::MailAddressFields &a = fields.addresses;
    out.key("addresses"), out.beginObject();
    out.key("from"), Addresses(out, a.from);
    out.key("sender"), Addresses(out, a.sender);
    out.key("replyTo"), Addresses(out, a.replyTo);
    out.key("to"), Addresses(out, a.to);
    out.key("cc"), Addresses(out, a.cc);
    out.key("bcc"), Addresses(out, a.bcc);
    out.endObject();
    out.key("messageId"), OptionalString(out, fields.messageId);
    out.key("inReplyTo"), Strings(out, fields.inReplyTo);
    out.key("references"), Strings(out, fields.references);
    out.key("headers"), out.beginArray();
    for (const auto &[name, value] : fields.headers) {
        out.beginArray();
        out.string(name);
        out.string(value);
        out.endArray();
    }
    out.endArray();
}

// An attachment's "contentType", "contentId" and "disposition" (the last
// two null when the part does not say), as members.
template <typename Out>
void AttachmentType(Out &out, const AttachmentEntry &a) {
    out.key("contentType"), out.string(a.contentType);
    out.key("contentId"), OptionalString(out, a.contentId);
    out.key("disposition"), StringOrNull(out, a.disposition);
}

template <typename Out>
void Attachment(Out &out, const AttachmentEntry &a) {
    out.beginObject();
    out.key("index"), out.number(a.index);
    out.key("name"), out.string(a.name);
    out.key("encoding"), out.string(a.encoding);
    AttachmentType(out, a);
    if (!a.error.empty()) {
        out.key("error"), out.string(a.error);
    } else {
        out.key("size"), out.number(a.size);
        out.key("sha256"), out.string(a.sha256);
        if (!a.written.empty()) out.key("written"), out.string(a.written);
    }
    out.endObject();
}

// Whether the record ends with its text from the spool.
inline bool HasText(const DocumentRecord &r) {
    return !r.error && r.skipped.empty() && r.textFile.empty() && r.text;
}

// The record.  Binary data not read says why and how large it is; a failed
// document has an "error" object where the text would be; with a text
// folder, "textFile" names the file holding the text; a record whose text
// was left out has none.
template <typename Out>
void Record(Out &out, const DocumentRecord &r) {
    out.beginObject();
    out.key("id"), out.string(r.id);
    out.key("path"), out.string(r.path);
    if (!r.parent.empty()) {
        out.key("parent"), out.string(r.parent);
        out.key("name"), out.string(r.name);
    }
    out.key("depth"), out.number(r.depth);
    out.key("range");
    if (r.range) {
        out.beginArray();
        out.number(r.range->first);
        out.number(r.range->second);
        out.endArray();
    } else {
        out.null();
    }
    if (!r.skipped.empty()) {
        Type(out, r.type, false);
        out.key("skipped"), out.string(r.skipped);
        out.key("reason"), out.string(r.type.binary);
        out.key("size"), out.number(r.range ? r.range->second - r.range->first : uint64_t{0});
    } else if (r.error) {
        out.key("error"), out.beginObject();
        out.key("stage"), out.string(r.error->stage);
        out.key("message"), out.string(r.error->message);
        out.endObject();
    } else {
        Type(out, r.type, false);
        CharSet(out, r.charSet);
        Fields(out, r.fields);
        out.key("attachments"), out.beginArray();
        for (const AttachmentEntry &a : r.attachments) Attachment(out, a);
        out.endArray();
        out.key("limit"), StringOrNull(out, r.limit);
        out.key("body");
        if (r.body)
            out.validUtf8(*r.body);
        else
            out.null();
        if (!r.textFile.empty())
            out.key("textFile"), out.string(r.textFile);
        else if (r.text)
            out.key("text"), out.text(*r.text);
    }
    out.endObject();
}

}  // namespace vs_text::reading::shape

#endif
