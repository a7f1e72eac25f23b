/*
 * named_charsets.h - the character-set ids of the host kit's own (see
 * NamedCharSetId in charset.h): what such an id names.
 */
#ifndef VS_TEXT_HOSTKIT_NAMED_CHARSETS_H
#define VS_TEXT_HOSTKIT_NAMED_CHARSETS_H

#include <cstdint>

#include "vs_text/hostkit/charset.h"

namespace vs_text::hostkit::detail {

// The description of an id NamedCharSetId gave; kind Unknown for an id of
// that family that it did not give.
CharSetDescription DescribeNamedCharSet(uint32_t id);

}  // namespace vs_text::hostkit::detail

#endif
