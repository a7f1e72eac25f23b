/*
 * substream_check.h - the oracles of an embedded-file sub-stream.
 *
 * The decoded bytes of a block are what a sequential read from its start
 * delivers (ReadSequentially).  A second stream over the same block must
 * then agree with them under any mix of seeks, reads of any size and tells
 * (CheckRandomAccess): every read delivers the bytes at the position, every
 * tell reports the position, and a seek succeeds exactly when its target is
 * a decoded byte, leaving the position alone otherwise.  Two streams over one
 * block are driven in turns, since they share the host stream's input.
 * CheckInfo holds the information ids to their documented answers.
 */
#ifndef VS_TEXT_FUZZ_SUBSTREAM_CHECK_H
#define VS_TEXT_FUZZ_SUBSTREAM_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "substream_client.h"

namespace vsfuzz {

// Bound on the decoded bytes of a block whose files hold `encodedBytes`:
// no decoder gives more bytes than it reads characters.
size_t DecodedBudget(size_t encodedBytes);

// Reads the stream from its start in chunks of random sizes to its end;
// checks the counts and the tell on the way.
std::string ReadSequentially(vstest::SubStream &stream, Rng &rng, size_t limit);

// Drives `fresh` (just opened) and `other` (anywhere) in turns through `ops`
// random operations, each checked against data.
void CheckRandomAccess(vstest::SubStream &fresh, vstest::SubStream &other, const std::string &data,
                       Rng &rng, size_t ops);

// Ids 3, 4, 6, 14 and one other id; returns the full name (id 6).
std::string CheckInfo(vstest::SubStream &stream, Rng &rng);

}  // namespace vsfuzz

#endif
