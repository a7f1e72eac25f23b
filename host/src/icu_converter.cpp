/*
 * icu_converter.cpp - opening ICU converters with their callback.
 */
#include "icu_converter.h"

namespace vs_text::hostkit::detail {

void ReplaceWithFffd(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                     UConverterCallbackReason reason, UErrorCode *err) {
    // The first three reasons, unassigned, illegal and irregular, sort before the others, so one
    // comparison picks them out.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    static const UChar kFffd = 0xFFFD;
    *err = U_ZERO_ERROR;
    // ICU calls in with err already set, and this helper writes nothing while err holds a failure,
    // hence the reset before it.
    ucnv_cbToUWriteUChars(args, &kFffd, 1, 0, err);
}

IcuConverter OpenIcuConverter(const char *icuName, UConverterToUCallback callback, const void *context) {
    UErrorCode err = U_ZERO_ERROR;
    IcuConverter converter(ucnv_open(icuName, &err));
    if (U_FAILURE(err) || !converter) return nullptr;
    // The converter is already owned here, so a refused callback closes it on return.
    ucnv_setToUCallBack(converter.get(), callback, context, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return nullptr;
    return converter;
}

}  // namespace vs_text::hostkit::detail
