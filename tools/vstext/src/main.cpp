/*
 * main.cpp - the vstext command line: CLI11 parses it, a Run function per
 * subcommand does the work.  Exit codes: 0 success, 1 a file, the library or
 * the output failed, 2 the command line was wrong.
 */
#include <CLI/CLI.hpp>

#include "commands.h"
#include "messages.h"
#include "type_choice.h"

#ifndef VSTEXT_VERSION
#define VSTEXT_VERSION "0"
#endif

namespace {

using namespace vs_text::cli;

const char *const kTypeHelp =
    "file type: an id (4004), a display name in any case (\"ASCII 8 bit\"), or auto: "
    "a byte-order signature, valid UTF-8, a mail header block, else ICU's detector";

void AddCommonOptions(CLI::App &command, CommonOptions &options) {
    command.add_option("-t,--type", options.type, kTypeHelp)->type_name("TYPE")->default_str("auto");
    command.add_option("--charset", options.charSet,
                       "read the bytes in this single-byte character set (any ICU name or alias, such as "
                       "ISO-8859-7 or cp1254), the filter reading them as an 8-bit type (default: ANSI 8 bit)")
        ->type_name("NAME")
        ->check(CLI::Validator(CharSetOptionError, "NAME"));
    command.add_option("--chunk", options.chunk,
                       "end each read after N breaks and resume from a saved copy of the save area "
                       "(for testing hosts; default 0: the whole file in one read)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    command.add_option("--library", options.library,
                       "the filter library, or its folder (default: $VS_TEXT_LIBRARY, beside vstext, "
                       "then the installed one)")
        ->type_name("PATH");
}

void AddExtractOptions(CLI::App &command, ExtractOptions &options) {
    AddCommonOptions(command, options);
    command.add_option("INPUT", options.inputs, "files and folders (walked recursively); - reads standard input")
        ->type_name("");
    command.add_option("--manifest", options.manifest, "read more inputs from FILE, one a line (- for standard input)")
        ->type_name("FILE");
    command.add_flag("-0,--null", options.nulSeparated, "the manifest's names end with NUL instead of a newline");
    command.add_flag("--follow", options.follow, "follow symbolic links inside folders");
    command.add_option("-o,--output", options.output, "write the records into FILE instead of standard output")
        ->type_name("FILE");
    command.add_option("--text-dir", options.textDir, "write each text into a file in DIR; records give its path")
        ->type_name("DIR");
    command.add_option("--attachments", options.attachmentDir, "write the attachments into DIR")->type_name("DIR");
    command.add_option("-j,--jobs", options.jobs, "worker threads (default: all cores)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    command.add_option("--max-size", options.maxSize, "read at most SIZE bytes of each document (K, M, G suffixes)")
        ->type_name("SIZE");
    command.add_option("--timeout", options.timeout, "stop reading a document after SECONDS")
        ->type_name("SECONDS")
        ->check(CLI::NonNegativeNumber);
    command.add_option("--depth", options.depth, "levels of text attachments read as documents (default 2)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    command.add_flag_callback("--progress", [&options] { options.progress = 1; },
                              "show progress on standard error even when it is not a terminal");
    command.add_flag_callback("--no-progress", [&options] { options.progress = 0; }, "never show progress");
    command.add_flag("--resume", options.resume, "with -o FILE: skip the documents already in FILE and append");
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"vstext: the text of files of the 36 types the vs_text filter reads, as UTF-8, "
                 "their mail fields and their attachments."};
    app.set_version_flag("--version", "vstext " VSTEXT_VERSION);
    app.require_subcommand(1);

    TextOptions text;
    CLI::App *textCommand = app.add_subcommand("text", "write the text of each FILE to standard output as UTF-8");
    AddCommonOptions(*textCommand, text);
    textCommand->add_option("-o,--output", text.output, "write the text into this file instead")->type_name("FILE");
    textCommand->add_flag("--raw-headers", text.rawHeaders,
                          "show mail header lines as they stand: encoded words not decoded, folded lines kept");
    textCommand->add_option("-j,--jobs", text.jobs,
                            "threads for one large plain file, read in pieces that give the same text "
                            "(default 0: all cores; 1: one stream)")
        ->type_name("N");
    textCommand->add_option("--piece-size", text.pieceSize,
                            "bytes per piece of a large file (for testing; default 4 MiB, files from 16 MiB)")
        ->type_name("BYTES")
        ->check(CLI::PositiveNumber);
    textCommand->add_option("FILE", text.files, "files to read; - reads standard input")->type_name("")->required();

    InfoOptions info;
    CLI::App *infoCommand = app.add_subcommand(
        "info", "show FILE's type and why it was chosen, its character set, mail fields and attachments");
    AddCommonOptions(*infoCommand, info);
    infoCommand->add_flag("--json", info.json, "print one JSON object instead of text");
    infoCommand->add_option("FILE", info.file, "the file; - reads standard input")->type_name("")->required();

    AttachmentOptions attachments;
    CLI::App *attachmentsCommand = app.add_subcommand(
        "attachments", "extract FILE's embedded files into a folder, printing one line per file written");
    AddCommonOptions(*attachmentsCommand, attachments);
    attachmentsCommand->add_option("-o,--output", attachments.folder,
                                   "the folder to write into (created when missing; default: the current folder)")
        ->type_name("DIR");
    attachmentsCommand->add_flag("--force", attachments.force, "overwrite files that already exist");
    attachmentsCommand->add_option("FILE", attachments.file, "the file; - reads standard input")->type_name("")->required();

    EventOptions events;
    CLI::App *eventsCommand =
        app.add_subcommand("events", "print every output call of the filter for FILE as one JSON object per line");
    AddCommonOptions(*eventsCommand, events);
    eventsCommand->add_option("FILE", events.file, "the file; - reads standard input")->type_name("")->required();

    ExtractOptions extract;
    CLI::App *extractCommand = app.add_subcommand(
        "extract", "read files, folders and manifests on all cores, one JSON Lines record per document");
    AddExtractOptions(*extractCommand, extract);

    CommonOptions types;
    CLI::App *typesCommand = app.add_subcommand("types", "list the file types of the filter with their character sets");
    typesCommand->add_option("--library", types.library, "the filter library, or its folder")->type_name("PATH");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    if (*textCommand) return RunText(text);
    if (*infoCommand) return RunInfo(info);
    if (*attachmentsCommand) return RunAttachments(attachments);
    if (*eventsCommand) return RunEvents(events);
    if (*extractCommand) return RunExtract(extract);
    return RunTypes(types);
}
