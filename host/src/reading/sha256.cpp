/*
 * sha256.cpp - SHA-256 through OpenSSL's EVP interface.
 *
 * The algorithm is fetched from libcrypto's default provider once per
 * process: a fetch by name at every digest would look it up in the
 * provider's tables again, most of the cost of hashing a short name.  The
 * kit opens libcrypto at the first call (it throws LibraryError when it
 * cannot be loaded).
 */
#include "vs_text/reading/sha256.h"

#include <openssl/evp.h>

#include <cassert>

#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

// SHA-256 as libcrypto provides it, fetched on first use (any thread) and
// kept for the life of the process; throws when it has none.
const EVP_MD *Algorithm() {
    static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (algorithm == nullptr) throw ReadingError("cannot compute SHA-256: libcrypto provides no SHA256");
    return algorithm;
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr) throw ReadingError("cannot compute SHA-256: out of memory");
    if (EVP_DigestInit_ex2(context_, Algorithm(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw ReadingError("cannot compute SHA-256: libcrypto cannot start a digest");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(const void *data, size_t count) {
    // SHA-256's update fails only past 2^64 bits of message, which no file
    // reaches.
    [[maybe_unused]] int ok = EVP_DigestUpdate(context_, data, count);
    assert(ok == 1);
}

std::string Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_DigestFinal_ex(context_, digest, &size) != 1)
        throw ReadingError("cannot compute SHA-256: libcrypto cannot finish a digest");
    static const char kHex[] = "0123456789abcdef";
    std::string out(2 * size_t(size), '\0');
    for (unsigned i = 0; i < size; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return out;
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hexDigest();
}

}  // namespace vs_text::reading
