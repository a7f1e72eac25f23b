/*
 * header_fields.h - a message's header fields as a reader of the message
 * sees them: the name as written and the value unfolded, trimmed and with
 * its encoded words decoded, in UTF-8.  Private to the host kit.
 */
#ifndef VS_TEXT_HOSTKIT_HEADER_FIELDS_H
#define VS_TEXT_HOSTKIT_HEADER_FIELDS_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vs_text/hostkit/text_collector.h"

namespace vs_text::hostkit::detail {

struct HeaderField {
    std::string name;   // as written ("Subject", "X-Mailer", "subject")
    std::string value;  // decoded, UTF-8; "" for an empty field
};

// A field from its name and its unfolded raw value (the text after the
// colon, its folded lines joined as they stand): the value trimmed of white
// space at both ends and decoded as the mail view decodes header lines.
HeaderField DecodeHeaderField(std::string_view name, std::string_view rawValue,
                              const std::string &rawCharset = "windows-1252");

// The fields read from a message's own header block: every field (name and
// raw unfolded value, in order) decoded, raw 8-bit bytes that are no UTF-8
// in rawCharset (an ICU name), and the addresses, ids and date of the first
// field of each name.  From, Subject and Date stay as they are.
void FillMailFields(const std::vector<std::pair<std::string, std::string>> &raw, const std::string &rawCharset,
                    MailFields &fields);

}  // namespace vs_text::hostkit::detail

#endif
