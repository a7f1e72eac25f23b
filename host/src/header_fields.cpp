/*
 * header_fields.cpp - the header fields of a message for its document:
 * each field decoded by the decoder of header text, and the addresses, ids
 * and date read from the first field of each name.  No state.
 */
#include "header_fields.h"

#include "ascii_case.h"
#include "header_syntax.h"
#include "mail_addresses.h"
#include "mail_date.h"
#include "mail_headers.h"
#include "message_ids.h"
#include "part_charset.h"

namespace vs_text::hostkit::detail {

HeaderField DecodeHeaderField(std::string_view name, std::string_view rawValue, const std::string &rawCharset) {
    rawValue = TrimIf(rawValue, IsFieldSpace);
    return {ValidUtf8(name), ValidUtf8(DecodeHeaderText(rawValue, rawCharset))};
}

namespace {

std::vector<MailAddressEntry> AddressesOf(std::string_view value) {
    std::vector<MailAddressEntry> out;
    for (MailAddress &a : ParseAddressList(value)) out.push_back({std::move(a.name), std::move(a.address)});
    return out;
}

}  // namespace

void FillMailFields(const std::vector<std::pair<std::string, std::string>> &raw, const std::string &rawCharset,
                    MailFields &fields) {
    // The first field of each name counts, as for From, Subject and Date.
    struct Seen {
        bool from = false, sender = false, replyTo = false, to = false, cc = false, bcc = false;
        bool messageId = false, inReplyTo = false, references = false, date = false;
    } seen;
    auto first = [](bool &flag) {
        if (flag) return false;
        flag = true;
        return true;
    };
    fields.headers.reserve(raw.size());
    for (const auto &[name, value] : raw) {
        HeaderField field = DecodeHeaderField(name, value, rawCharset);
        fields.headers.emplace_back(std::move(field.name), std::move(field.value));
        MailAddressFields &a = fields.addresses;
        // A structured binding is named again: clang before 16 cannot capture one.
        auto is = [&fieldName = name](std::string_view wanted) { return EqualsAsciiLower(fieldName, wanted); };
        if (is("from") && first(seen.from)) a.from = AddressesOf(value);
        else if (is("sender") && first(seen.sender)) a.sender = AddressesOf(value);
        else if (is("reply-to") && first(seen.replyTo)) a.replyTo = AddressesOf(value);
        else if (is("to") && first(seen.to)) a.to = AddressesOf(value);
        else if (is("cc") && first(seen.cc)) a.cc = AddressesOf(value);
        else if (is("bcc") && first(seen.bcc)) a.bcc = AddressesOf(value);
        else if (is("message-id") && first(seen.messageId)) fields.messageId = ParseMessageId(value);
        else if (is("in-reply-to") && first(seen.inReplyTo)) fields.inReplyTo = ParseMessageIds(value);
        else if (is("references") && first(seen.references)) fields.references = ParseMessageIds(value);
        else if (is("date") && first(seen.date)) fields.dateIso = MailDateIso(value);
    }
}

}  // namespace vs_text::hostkit::detail
