/*
 * sha256.h - SHA-256 of a byte stream fed in pieces, for the digests of
 * attachments in "vstext extract" records.  OpenSSL's libcrypto computes it
 * (with the processor's SHA instructions where there are any); this header
 * does not include OpenSSL's.
 */
#ifndef VS_TEXT_READING_SHA256_H
#define VS_TEXT_READING_SHA256_H

#include <cstddef>
#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace vs_text::reading {

class Sha256 {
public:
    // Throws ReadingError when libcrypto cannot start a digest (no memory,
    // or no provider of SHA-256 in its configuration), LibraryError when it
    // cannot be loaded.
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // Adds bytes to the message.
    void update(const void *data, size_t count);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hexDigest();

private:
    evp_md_ctx_st *context_;  // owned; never null
};

// The digest of one string, for names and small inputs.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vs_text::reading

#endif
