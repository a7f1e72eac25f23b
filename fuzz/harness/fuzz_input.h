/*
 * fuzz_input.h - what every fuzz target shares: taking a fuzz input apart,
 * a reproducible source of choices, and reporting a broken oracle.
 *
 * A target reads a few leading bytes of its input as settings (FuzzInput) and
 * draws everything else it decides, such as where to restore or which sizes
 * to read, from a Rng seeded by one of those bytes, so that the same input
 * always replays the same run.  Require() reports a failed check with a
 * message and aborts, which libFuzzer records as a crash with the input.
 */
#ifndef VS_TEXT_FUZZ_INPUT_H
#define VS_TEXT_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vsfuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    // The next byte, or 0 once the input is used up.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // Everything not taken yet.
    std::string Rest() {
        std::string rest(reinterpret_cast<const char *>(data_) + at_, size_ - at_);
        at_ = size_;
        return rest;
    }
    size_t Left() const { return size_ - at_; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// splitmix64: small, fast and fully determined by its seed.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1 (0 when n is 0).
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
    // lo to hi, both included.
    int64_t Between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool OneIn(uint32_t n) { return Below(n) == 0; }

private:
    uint64_t state_;
};

// A stateless choice: the same (seed, index) always gives the same value.
uint64_t Mix(uint64_t seed, uint64_t index);

// Splits bytes at every occurrence of separator (at most maxParts parts; the
// last part keeps the rest).
std::vector<std::string> SplitParts(const std::string &bytes, const std::string &separator,
                                    size_t maxParts);

// Reports a broken oracle and aborts.
[[noreturn]] void Fail(const std::string &what);
inline void Require(bool ok, const char *what) {
    if (!ok) Fail(what);
}
inline void Require(bool ok, const std::string &what) {
    if (!ok) Fail(what);
}

}  // namespace vsfuzz

#endif
