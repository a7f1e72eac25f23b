/*
 * part_charset.cpp - charset labels to ICU converters, and PartDecoder.
 *
 * State of a PartDecoder: one ICU converter, which keeps a sequence cut
 * between two pieces (and the shift state of ISO-2022 sets) until the next
 * piece or finish().
 */
#include "part_charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>

namespace vs_text::hostkit::detail {

namespace {

struct Mislabel {
    const char *label;
    const char *icuName;  // "" for a label that says nothing
};

// Labels seen in mail that ICU does not know or reads otherwise than mail
// programs mean them.
constexpr Mislabel kMislabels[] = {
    {"ks_c_5601-1987", "windows-949"}, {"ks_c_5601", "windows-949"}, {"ksc5601", "windows-949"},
    {"ksc_5601", "windows-949"},       {"euc-kr", "windows-949"},    {"x-sjis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},             {"shift-jis", "Shift_JIS"},   {"x-euc-jp", "EUC-JP"},
    {"utf8", "UTF-8"},                 {"utf-8", "UTF-8"},           {"x-utf-8", "UTF-8"},
    {"gb2312", "GBK"},                 {"x-gbk", "GBK"},             {"cp936", "GBK"},
    {"x-mac-roman", "macintosh"},      {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"unknown-8bit", ""},              {"x-unknown", ""},            {"unknown", ""},
    {"us-ascii", ""},                  {"ascii", ""},                {"default", ""},
    {"x-user-defined", ""},            {"iso-8859-8-i", "ISO-8859-8"},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '"')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '"')) text.remove_suffix(1);
    return text;
}

void ReplaceWithFffd(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                     UConverterCallbackReason reason, UErrorCode *err) {
    if (reason > UCNV_IRREGULAR) return;
    static const UChar kFffd = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kFffd, 1, 0, err);
}

}  // namespace

// The name people know a converter by: its MIME name, else its IANA name,
// else ICU's own.  Each is an alias ICU opens.
std::string StandardName(const char *converter) {
    for (const char *standard : {"MIME", "IANA"}) {
        UErrorCode err = U_ZERO_ERROR;
        const char *name = ucnv_getStandardName(converter, standard, &err);
        if (U_SUCCESS(err) && name) return name;
    }
    return converter;
}

std::string ResolveCharsetLabel(std::string_view label) {
    std::string lower = Lower(Trim(label));
    if (lower.empty() || lower.size() > 64) return {};
    for (const Mislabel &m : kMislabels)
        if (lower == m.label) return m.icuName;
    UErrorCode err = U_ZERO_ERROR;
    const char *converter = ucnv_getAlias(lower.c_str(), 0, &err);
    if (U_FAILURE(err) || !converter) return {};
    err = U_ZERO_ERROR;
    const char *canonical = ucnv_getCanonicalName(converter, "", &err);
    return StandardName(U_SUCCESS(err) && canonical ? canonical : converter);
}

std::string ResolveWordCharset(std::string_view label) {
    std::string name = ResolveCharsetLabel(label);
    if (!name.empty()) return name;
    std::string lower = Lower(Trim(label));
    for (const Mislabel &m : kMislabels)
        if (lower == m.label) return "windows-1252";
    return {};
}

struct PartDecoder::Converter {
    UConverter *cnv = nullptr;
    ~Converter() {
        if (cnv) ucnv_close(cnv);
    }
};

PartDecoder::PartDecoder(std::unique_ptr<Converter> converter, std::string name)
    : converter_(std::move(converter)), name_(std::move(name)) {}

PartDecoder::~PartDecoder() = default;

std::unique_ptr<PartDecoder> PartDecoder::Open(const std::string &icuName) {
    if (icuName.empty()) return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    auto converter = std::make_unique<Converter>();
    converter->cnv = ucnv_open(icuName.c_str(), &err);
    if (U_FAILURE(err) || !converter->cnv) return nullptr;
    ucnv_setToUCallBack(converter->cnv, ReplaceWithFffd, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return nullptr;
    return std::unique_ptr<PartDecoder>(new PartDecoder(std::move(converter), icuName));
}

void PartDecoder::convert(std::string_view bytes, bool flush, std::string &out) {
    UChar units[1024];
    const char *source = bytes.data();
    const char *sourceEnd = source + bytes.size();
    for (;;) {
        UChar *target = units;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(converter_->cnv, &target, units + 1024, &source, sourceEnd, nullptr, flush, &err);
        int32_t count = static_cast<int32_t>(target - units);
        if (count > 0) {
            char utf8[1024 * 3];
            int32_t length = 0;
            UErrorCode convErr = U_ZERO_ERROR;
            u_strToUTF8WithSub(utf8, sizeof utf8, &length, units, count, 0xFFFD, nullptr, &convErr);
            if (U_SUCCESS(convErr)) out.append(utf8, static_cast<size_t>(length));
        }
        if (err != U_BUFFER_OVERFLOW_ERROR) return;
    }
}

void PartDecoder::put(std::string_view bytes, std::string &out) { convert(bytes, false, out); }

void PartDecoder::finish(std::string &out) {
    convert({}, true, out);
    ucnv_reset(converter_->cnv);
}

}  // namespace vs_text::hostkit::detail
