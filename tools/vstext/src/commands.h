/*
 * commands.h - the subcommands of vstext and their options, as main.cpp's
 * argument parser fills them: each value is in its range, and the options
 * of a command go together (main.cpp reports what does not as a usage
 * error).  Each Run function returns the exit code.
 */
#ifndef VSTEXT_COMMANDS_H
#define VSTEXT_COMMANDS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vs_text::cli {

struct CommonOptions {
    std::string library;  // --library: the filter library or its folder
    std::string type = "auto";
    std::string charSet;  // --charset: a single-byte set the host kit reads the bytes in
    unsigned chunk = 0;   // --chunk: breaks per read, 0 for one read
};

struct TextOptions : CommonOptions {
    std::vector<std::string> files;
    std::string output;  // -o FILE, empty for standard output
    bool rawHeaders = false;  // --raw-headers: mail header lines as they stand
    bool body = false;        // --body: a mail's words only
    bool preferHtml = false;  // --prefer-html: of a multipart/alternative the HTML part
    unsigned jobs = 0;   // --jobs: threads for one large file, 0: all cores
    uint64_t pieceSize = 0;  // --piece-size: bytes per piece, 0: the kit's default
};

struct InfoOptions : CommonOptions {
    std::string file;
    bool json = false;
};

struct AttachmentOptions : CommonOptions {
    std::string file;
    std::string folder = ".";
    bool force = false;
};

struct EventOptions : CommonOptions {
    std::string file;
};

struct ExtractOptions : CommonOptions {
    std::vector<std::string> inputs;  // files, folders, "-"
    std::string manifest;             // --manifest FILE ("-": standard input)
    bool nulSeparated = false;        // -0
    bool follow = false;              // --follow
    std::string output;               // -o FILE, empty for standard output
    std::string textDir;              // --text-dir DIR
    std::string attachmentDir;        // --attachments DIR
    unsigned jobs = 0;                // --jobs, 0: all cores
    uint64_t maxSize = 0;             // --max-size in bytes, 0: none
    double timeout = 0;               // --timeout, seconds per document
    unsigned depth = 2;               // --depth
    int progress = -1;                // --progress 1, --no-progress 0, -1: when standard error is a terminal
    bool resume = false;              // --resume
    bool noText = false;              // --no-text: records without their text, the body only
    bool preferHtml = false;          // --prefer-html: the body of a multipart/alternative from its HTML part
};

int RunText(const TextOptions &options);
int RunExtract(const ExtractOptions &options);
int RunInfo(const InfoOptions &options);
int RunAttachments(const AttachmentOptions &options);
int RunEvents(const EventOptions &options);
int RunTypes(const CommonOptions &options);

}  // namespace vs_text::cli

#endif
