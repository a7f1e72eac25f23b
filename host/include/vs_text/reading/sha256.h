/*
 * sha256.h - SHA-256 of a byte stream fed in pieces, for the digests of
 * attachments in "vstext extract" records.
 */
#ifndef VS_TEXT_READING_SHA256_H
#define VS_TEXT_READING_SHA256_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vs_text::reading {

class Sha256 {
public:
    Sha256();
    // Adds bytes to the message.
    void update(const void *data, size_t count);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hexDigest();

private:
    void block(const unsigned char *p);

    std::array<uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};  // the bytes of an unfinished block
    size_t pendingCount_ = 0;
    uint64_t totalBytes_ = 0;
};

// The digest of one string, for tests and small inputs.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vs_text::reading

#endif
