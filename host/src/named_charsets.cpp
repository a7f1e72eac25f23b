/*
 * named_charsets.cpp - single-byte sets named to the host kit, for text the
 * filter passes on as byte values.
 *
 * The sets named so far in this process are kept in a list that only grows,
 * under a lock; an id is the family bits and the set's place in the list.
 * A set is listed by ICU's canonical name of its converter, so the aliases
 * of one set ("cp1253", "windows-1253") share an id.
 */
#include "named_charsets.h"

#include <unicode/ucnv.h>

#include <deque>
#include <mutex>
#include <string>

#include "icu_converter.h"

namespace vs_text::hostkit {

namespace {

struct NamedSet {
    std::string icuName;  // ICU's canonical name of the converter
    std::string name;     // for people: the MIME or IANA name where there is one
};

std::mutex namedLock;
std::deque<NamedSet> named;  // guarded by namedLock; never shrinks, entries never change

// The characters an 8-bit type's reader and every host take as ASCII.
bool KeepsAscii(UConverter *cnv) {
    std::string ascii = "\t\n\r 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    UChar units[128];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cnv, units, 128, ascii.data(), static_cast<int32_t>(ascii.size()), &err);
    if (U_FAILURE(err) || n != static_cast<int32_t>(ascii.size())) return false;
    for (int32_t i = 0; i < n; ++i)
        if (units[i] != static_cast<unsigned char>(ascii[static_cast<size_t>(i)])) return false;
    return true;
}

std::string NameForPeople(const char *icuName) {
    UErrorCode err = U_ZERO_ERROR;
    for (const char *standard : {"MIME", "IANA"}) {
        const char *name = ucnv_getStandardName(icuName, standard, &err);
        if (U_SUCCESS(err) && name && *name) return name;
        err = U_ZERO_ERROR;
    }
    return icuName;
}

}  // namespace

uint32_t NamedCharSetId(std::string_view name, std::string *why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return 0u;
    };
    std::string given(name);
    UErrorCode err = U_ZERO_ERROR;
    detail::IcuConverter cnv(given.empty() ? nullptr : ucnv_open(given.c_str(), &err));
    if (!cnv || U_FAILURE(err)) return fail("no character set of that name");
    if (ucnv_getMaxCharSize(cnv.get()) != 1) return fail("not a single-byte character set");
    if (!KeepsAscii(cnv.get())) return fail("not a character set with ASCII's letters, digits and line ends");
    const char *icuName = ucnv_getName(cnv.get(), &err);
    if (U_FAILURE(err) || !icuName) return fail("no character set of that name");
    std::lock_guard<std::mutex> guard(namedLock);
    size_t at = 0;
    while (at < named.size() && named[at].icuName != icuName) ++at;
    if (at == named.size()) {
        if (at >= 0xFFFF) return fail("too many character sets named");
        named.push_back({icuName, NameForPeople(icuName)});
    }
    return kNamedCharSetFamily | static_cast<uint32_t>(at + 1);
}

namespace detail {

CharSetDescription DescribeNamedCharSet(uint32_t id) {
    size_t at = (id & 0xFFFF) - 1;
    std::lock_guard<std::mutex> guard(namedLock);
    if ((id & 0x0FFF0000u) != 0 || (id & 0xFFFF) == 0 || at >= named.size())
        return {id, CharSetKind::Unknown, "unknown (named set " + std::to_string(id & 0x0FFFFFFFu) + ")", ""};
    return {id, CharSetKind::SingleByte, named[at].name, named[at].icuName};
}

}  // namespace detail

}  // namespace vs_text::hostkit
