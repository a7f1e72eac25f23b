/*
 * field_name.h - the name of a header field ("Name: value"), as mail and
 * MIME write it: printable ASCII other than space, then a colon.  Detection
 * (is this a header block?) and the mail view (which field is this line?)
 * ask the same question.
 */
#ifndef VS_TEXT_HOSTKIT_FIELD_NAME_H
#define VS_TEXT_HOSTKIT_FIELD_NAME_H

#include <cstddef>
#include <string_view>

namespace vs_text::hostkit::detail {

// The length of the field name before the colon of a header line, or 0
// when the line is no header field (no colon, an empty name, or a space,
// control character or byte above 0x7E before the colon).
inline size_t FieldNameLength(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ':') return i;
        if (c <= ' ' || c >= 0x7F) return 0;
    }
    return 0;
}

}  // namespace vs_text::hostkit::detail

#endif
