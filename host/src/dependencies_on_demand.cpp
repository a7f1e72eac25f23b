/*
 * dependencies_on_demand.cpp - the functions of GMime, uchardet, libcrypto
 * and ICU's charset detector that the kit calls, bound when a run first
 * calls them.
 *
 * Loading GMime (with GLib, GObject, GIO and what they need), uchardet and
 * ICU's i18n library with the kit took more than half the instructions of a
 * small run that needed none of them: a plain text file asks no detector and
 * parses no MIME header; linking libcrypto, which only extract's digests
 * need, cost every small run 3.6 million instructions more (a third).  The
 * kit therefore does not link them.  It defines here each function of
 * theirs that it calls; the definition looks the real function up on its
 * first call (opening the library then, once per process) and calls it.
 * The callers include the libraries' own headers and call the functions by
 * their own names, and the compiler holds each definition here to the
 * header's declaration.  The kit's version script (kit.map) keeps these
 * names inside the kit: they bind the kit's own calls and nobody else's, so
 * a process that also links one of the libraries calls it directly.  The
 * detectors and the digests are called outside a read: a library of theirs
 * that cannot be loaded is a LibraryError at the first call that needs it.
 * GMime is called inside a read (the mail view's header fields), where
 * nothing may throw: without it, its functions answer as for a value it
 * cannot read and the failure waits for the reader (NoteMissingFunction).
 *
 * Threads: the open is under std::call_once and each function's address is
 * a function-local static, initialised once whichever thread comes first.
 */
#include <gmime/gmime.h>
#include <openssl/evp.h>
#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>
#include <unicode/uvernum.h>

#include "library_on_demand.h"

#ifndef VS_TEXT_GMIME_SONAME
#define VS_TEXT_GMIME_SONAME "libgmime-3.0.so.0"
#endif
#ifndef VS_TEXT_UCHARDET_SONAME
#define VS_TEXT_UCHARDET_SONAME "libuchardet.so.0"
#endif
#ifndef VS_TEXT_CRYPTO_SONAME
#define VS_TEXT_CRYPTO_SONAME "libcrypto.so.3"
#endif

namespace {

using vs_text::hostkit::detail::LibraryOnDemand;

LibraryOnDemand &GMime() {
    static LibraryOnDemand library(VS_TEXT_GMIME_SONAME);
    return library;
}

LibraryOnDemand &Uchardet() {
    static LibraryOnDemand library(VS_TEXT_UCHARDET_SONAME);
    return library;
}

LibraryOnDemand &Crypto() {
    static LibraryOnDemand library(VS_TEXT_CRYPTO_SONAME);
    return library;
}

// The i18n library of the ICU whose common library the kit links.
LibraryOnDemand &IcuI18n() {
    static LibraryOnDemand library("libicui18n.so." U_ICU_VERSION_SHORT);
    return library;
}

// The real function of this name, of the type the header declares for it.
template <typename Function>
Function Real(LibraryOnDemand &library, const char *name) {
    return reinterpret_cast<Function>(library.Symbol(name));
}

}  // namespace

// The real function's address, looked up on the first call of the function
// it is used in.  The name is looked up as the header makes it: ICU's carry
// their version (ucsdet_open is ucsdet_open_72).
#define VS_TEXT_NAME_TEXT(name) #name
#define VS_TEXT_REAL(library, name) \
    static const auto real = Real<decltype(&name)>(library(), VS_TEXT_NAME_TEXT(name))

// The same inside a read: when the function cannot be found, the failure is
// noted and the function returns answer.
#define VS_TEXT_REAL_OR(library, name, answer)                                                 \
    static const auto real = reinterpret_cast<decltype(&name)>(library().Find(#name));       \
    if (!real) {                                                                               \
        vs_text::hostkit::detail::NoteMissingFunction(library().Failure(#name));               \
        return answer;                                                                         \
    }

extern "C" {

void g_mime_init(void) {
    VS_TEXT_REAL_OR(GMime, g_mime_init, )
    real();
}

GMimeParserOptions *g_mime_parser_options_get_default(void) {
    VS_TEXT_REAL_OR(GMime, g_mime_parser_options_get_default, nullptr)
    return real();
}

GMimeContentType *g_mime_content_type_parse(GMimeParserOptions *options, const char *str) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_type_parse, nullptr)
    return real(options, str);
}

const char *g_mime_content_type_get_media_type(GMimeContentType *content_type) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_type_get_media_type, nullptr)
    return real(content_type);
}

const char *g_mime_content_type_get_media_subtype(GMimeContentType *content_type) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_type_get_media_subtype, nullptr)
    return real(content_type);
}

const char *g_mime_content_type_get_parameter(GMimeContentType *content_type, const char *name) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_type_get_parameter, nullptr)
    return real(content_type, name);
}

GMimeContentDisposition *g_mime_content_disposition_parse(GMimeParserOptions *options, const char *str) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_disposition_parse, nullptr)
    return real(options, str);
}

const char *g_mime_content_disposition_get_disposition(GMimeContentDisposition *disposition) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_disposition_get_disposition, nullptr)
    return real(disposition);
}

const char *g_mime_content_disposition_get_parameter(GMimeContentDisposition *disposition, const char *name) {
    VS_TEXT_REAL_OR(GMime, g_mime_content_disposition_get_parameter, nullptr)
    return real(disposition, name);
}

// GObject's, found through GMime, which depends on it.
void g_object_unref(gpointer object) {
    VS_TEXT_REAL_OR(GMime, g_object_unref, )
    real(object);
}

uchardet_t uchardet_new(void) {
    VS_TEXT_REAL(Uchardet, uchardet_new);
    return real();
}

void uchardet_delete(uchardet_t ud) {
    VS_TEXT_REAL(Uchardet, uchardet_delete);
    real(ud);
}

int uchardet_handle_data(uchardet_t ud, const char *data, size_t len) {
    VS_TEXT_REAL(Uchardet, uchardet_handle_data);
    return real(ud, data, len);
}

void uchardet_data_end(uchardet_t ud) {
    VS_TEXT_REAL(Uchardet, uchardet_data_end);
    real(ud);
}

const char *uchardet_get_charset(uchardet_t ud) {
    VS_TEXT_REAL(Uchardet, uchardet_get_charset);
    return real(ud);
}

UCharsetDetector *ucsdet_open(UErrorCode *status) {
    VS_TEXT_REAL(IcuI18n, ucsdet_open);
    return real(status);
}

void ucsdet_close(UCharsetDetector *ucsd) {
    VS_TEXT_REAL(IcuI18n, ucsdet_close);
    real(ucsd);
}

void ucsdet_setText(UCharsetDetector *ucsd, const char *textIn, int32_t len, UErrorCode *status) {
    VS_TEXT_REAL(IcuI18n, ucsdet_setText);
    real(ucsd, textIn, len, status);
}

const UCharsetMatch **ucsdet_detectAll(UCharsetDetector *ucsd, int32_t *matchesFound, UErrorCode *status) {
    VS_TEXT_REAL(IcuI18n, ucsdet_detectAll);
    return real(ucsd, matchesFound, status);
}

const char *ucsdet_getName(const UCharsetMatch *ucsm, UErrorCode *status) {
    VS_TEXT_REAL(IcuI18n, ucsdet_getName);
    return real(ucsm, status);
}

int32_t ucsdet_getConfidence(const UCharsetMatch *ucsm, UErrorCode *status) {
    VS_TEXT_REAL(IcuI18n, ucsdet_getConfidence);
    return real(ucsm, status);
}

EVP_MD *EVP_MD_fetch(OSSL_LIB_CTX *ctx, const char *algorithm, const char *properties) {
    VS_TEXT_REAL(Crypto, EVP_MD_fetch);
    return real(ctx, algorithm, properties);
}

EVP_MD_CTX *EVP_MD_CTX_new(void) {
    VS_TEXT_REAL(Crypto, EVP_MD_CTX_new);
    return real();
}

void EVP_MD_CTX_free(EVP_MD_CTX *ctx) {
    VS_TEXT_REAL(Crypto, EVP_MD_CTX_free);
    real(ctx);
}

int EVP_DigestInit_ex2(EVP_MD_CTX *ctx, const EVP_MD *type, const OSSL_PARAM params[]) {
    VS_TEXT_REAL(Crypto, EVP_DigestInit_ex2);
    return real(ctx, type, params);
}

int EVP_DigestUpdate(EVP_MD_CTX *ctx, const void *d, size_t cnt) {
    VS_TEXT_REAL(Crypto, EVP_DigestUpdate);
    return real(ctx, d, cnt);
}

int EVP_DigestFinal_ex(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s) {
    VS_TEXT_REAL(Crypto, EVP_DigestFinal_ex);
    return real(ctx, md, s);
}

}  // extern "C"
