/*
 * mail_addresses.h - the addresses of an address field (From, Sender,
 * Reply-To, To, Cc, Bcc) as a flat list of names and addresses.
 * Private to the host kit.
 *
 * The reading is RFC 5322's with its obsolete forms, as Python's
 * email.headerregistry reads it: groups are flattened into their members;
 * comments are dropped; a quoted name keeps its commas, spaces and escaped
 * quotes; encoded words in names are decoded (after the field is cut into
 * addresses, so an encoded comma stays in its name); a route before the
 * address ("<@relay:a@b>") is dropped; empty elements are skipped.  Text
 * that is no address is read as well as it can be: a word with no "@" is an
 * address of its own, text after an address up to the next comma is
 * dropped, an unclosed quote, comment or angle bracket ends with the value.
 */
#ifndef VS_TEXT_HOSTKIT_MAIL_ADDRESSES_H
#define VS_TEXT_HOSTKIT_MAIL_ADDRESSES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vs_text::hostkit::detail {

struct MailAddress {
    std::optional<std::string> name;  // the display name, UTF-8; nullopt when there is none or it is empty
    // local-part@domain with the local part quoted where RFC 5322 needs it
    // ("\"john doe\"@example.com"); the local part alone when no domain was
    // given; "" when the name came with no address ("Name <>").
    std::string address;
};

// The addresses of an unfolded address field's value, in order.
std::vector<MailAddress> ParseAddressList(std::string_view value);

}  // namespace vs_text::hostkit::detail

#endif
