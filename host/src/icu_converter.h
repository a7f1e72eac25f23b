/*
 * icu_converter.h - an ICU converter to Unicode that closes itself, opened
 * with the error callback its user needs.  The one way the kit opens ICU
 * converters (the stream's decoders, the mail parts' decoders and the
 * detection's readings).
 */
#ifndef VS_TEXT_HOSTKIT_ICU_CONVERTER_H
#define VS_TEXT_HOSTKIT_ICU_CONVERTER_H

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

namespace vs_text::hostkit::detail {

struct IcuConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, IcuConverterCloser>;

// ICU's to-Unicode error callback that writes one U+FFFD for every
// illegal, unassigned or truncated sequence.
void ReplaceWithFffd(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits, int32_t length,
                     UConverterCallbackReason reason, UErrorCode *err);

// Opens the converter ICU knows as icuName with callback (and its context)
// for what does not convert; null when ICU lacks the set or refuses the
// callback.
IcuConverter OpenIcuConverter(const char *icuName, UConverterToUCallback callback = ReplaceWithFffd,
                              const void *context = nullptr);

}  // namespace vs_text::hostkit::detail

#endif
