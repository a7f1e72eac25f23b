/*
 * detect.h - choosing a file type for --type auto.
 *
 * The rules, first that applies:
 *   1. a byte-order signature: FF FE or FE FF give Unicode (4003), EF BB BF
 *      gives UTF-8 encoded Unicode (4025);
 *   2. a mail or news header block at the start (a MIME entity's header
 *      block with Content-Type or Content-Transfer-Encoding too): Text Mail
 *      (1132);
 *   3. the whole file is valid UTF-8 with at least one byte above 0x7F: 4025;
 *   4. ICU's character-set detector on the first 64 KiB, its answer mapped
 *      to the nearest of the 36 types; ANSI 8 bit (4005) when it finds
 *      nothing, is unsure, or names a set no type reads.
 */
#ifndef VSTEXT_DETECT_H
#define VSTEXT_DETECT_H

#include <string>
#include <string_view>

#include "vs_text/hostkit/file_io.h"

namespace vstext_cli {

struct Detection {
    int fileId;
    std::string reason;  // for "vstext info": why this type
};

Detection DetectType(const vs_text::hostkit::FileIo &file);

// The pieces of the rules, for the tests.
bool IsValidUtf8WithHighBytes(const vs_text::hostkit::FileIo &file);
// The header names that make the block a mail, or "" when the text does not
// start with a mail or news header block.
std::string MailHeaderEvidence(std::string_view head);

}  // namespace vstext_cli

#endif
