/*
 * header_fields.cpp - one header field for the document's list of fields,
 * decoded by the decoder of header text.  No state.
 */
#include "header_fields.h"

#include "header_syntax.h"
#include "mail_headers.h"
#include "part_charset.h"

namespace vs_text::hostkit::detail {

HeaderField DecodeHeaderField(std::string_view name, std::string_view rawValue) {
    while (!rawValue.empty() && IsFieldSpace(rawValue.front())) rawValue.remove_prefix(1);
    while (!rawValue.empty() && IsFieldSpace(rawValue.back())) rawValue.remove_suffix(1);
    return {ValidUtf8(name), ValidUtf8(DecodeHeaderText(rawValue))};
}

}  // namespace vs_text::hostkit::detail
