/*
 * encoders.h - the test encoders of the host kit's tests (base64,
 * uuencode, sample bytes), for vstext's tests.
 */
#ifndef VSTEXT_TESTS_ENCODERS_H
#define VSTEXT_TESTS_ENCODERS_H

#include "support/mail_encoders.h"

namespace vs_text::cli_test {

using vs_text::test::Base64Lines;
using vs_text::test::SampleBytes;
using vs_text::test::UuencodeBlock;
using vs_text::test::UuencodeLines;

}  // namespace vs_text::cli_test

#endif
