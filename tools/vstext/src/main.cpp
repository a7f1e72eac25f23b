/*
 * main.cpp - the vstext command line: CLI11 parses it, a Run function per
 * command does the work.  Exit codes: 0 success, 1 a file, the library or
 * the output failed, 2 the command line was wrong.
 *
 * Every value is checked here, before any work: a mistake on the command
 * line is one line on standard error ("vstext: " and what is wrong, the
 * option and the value quoted) and exit code 2, whatever the command.
 */
#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "vs_text/reading/type_choice.h"

#ifndef VSTEXT_VERSION
// Has to be a string literal, also when the build defines it: main() joins it to "vstext " by
// placing the two side by side.
#define VSTEXT_VERSION "0"
#endif

namespace {

using namespace vs_text::cli;

const char *const kTypeHelp =
    "file type: an id (4004), a display name in any case (\"ASCII 8 bit\"), or auto: "
    "a byte-order signature, valid UTF-8, a mail header block, else ICU's detector";

// More threads than this is a typing mistake, not a machine.
constexpr uint64_t kMostJobs = 1024;
// A day and more per document is no limit a run could want.
constexpr double kMostSeconds = 1000000;
// Sizes are 64-bit byte counts; this leaves room to add to them.
constexpr double kMostBytes = 1e18;

// The digits of a whole number from least to most, else nullopt.
std::optional<uint64_t> WholeNumber(const std::string &text, uint64_t least, uint64_t most) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint64_t value = std::stoull(text);
    if (value < least || value > most) return std::nullopt;
    return value;
}

// A number of digits and at most one point ("10", "1.5"), else nullopt.
std::optional<double> DecimalNumber(const std::string &text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char *end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
}

// "10", "1.5K", "4M", "2G" (powers of 1024) as a byte count over zero.
std::optional<uint64_t> ParseSize(const std::string &text) {
    size_t digits = std::min(text.find_first_not_of("0123456789."), text.size());
    std::optional<double> value = DecimalNumber(text.substr(0, digits));
    std::string_view suffix = std::string_view(text).substr(digits);
    double unit = suffix.empty() || suffix == "B" ? 1
                  : suffix == "K" || suffix == "k" ? 1024.0
                  : suffix == "M" || suffix == "m" ? 1024.0 * 1024
                  : suffix == "G" || suffix == "g" ? 1024.0 * 1024 * 1024
                                                   : -1;
    if (!value || unit < 0 || !(*value * unit <= kMostBytes)) return std::nullopt;
    uint64_t bytes = static_cast<uint64_t>(*value * unit);
    return bytes == 0 ? std::nullopt : std::optional<uint64_t>(bytes);
}

// A check of a value; CLI11 puts the option's name before what it says:
// "--jobs: '-1' is not a whole number from 0 to 1024".
CLI::Validator Check(std::function<bool(const std::string &)> accepts, std::string what) {
    return CLI::Validator(
        [accepts = std::move(accepts), what = std::move(what)](std::string &value) {
            return accepts(value) ? std::string() : Quote(value) + " is not " + what;
        },
        "");
}

// Up to most, which for an option's type's own limit goes unsaid.
CLI::Validator WholeNumberFrom(uint64_t least, uint64_t most = UINT32_MAX) {
    std::string range = most == UINT32_MAX || most == UINT64_MAX
                            ? std::to_string(least) + " or more"
                            : "from " + std::to_string(least) + " to " + std::to_string(most);
    return Check([least, most](const std::string &text) { return WholeNumber(text, least, most).has_value(); },
                 "a whole number " + range);
}

CLI::Validator Seconds() {
    return Check(
        [](const std::string &text) {
            std::optional<double> value = DecimalNumber(text);
            return value && *value <= kMostSeconds;
        },
        "a number of seconds from 0 to " + std::to_string(static_cast<long>(kMostSeconds)));
}

// Replaces a size by its byte count, which the option then holds.
CLI::Validator SizeInBytes() {
    return CLI::Validator(
        [](std::string &value) {
            std::optional<uint64_t> bytes = ParseSize(value);
            if (!bytes) return Quote(value) + " is not a size (bytes, or a number with K, M or G)";
            value = std::to_string(*bytes);
            return std::string();
        },
        "");
}

// One meaning of --jobs on every command: 0 is all the cores.
void AddJobsOption(CLI::App &command, unsigned &jobs, const std::string &help) {
    command.add_option("-j,--jobs", jobs, help + " (default 0: all cores)")
        ->type_name("N")
        ->check(WholeNumberFrom(0, kMostJobs));
}

void AddCommonOptions(CLI::App &command, CommonOptions &options) {
    command.add_option("-t,--type", options.type, kTypeHelp)->type_name("TYPE")->default_str("auto");
    command.add_option("--charset", options.charSet,
                       "read the bytes in this single-byte character set (any ICU name or alias, such as "
                       "ISO-8859-7 or cp1254), the filter reading them as an 8-bit type (default: ANSI 8 bit)")
        ->type_name("NAME")
        ->check(CLI::Validator(vs_text::reading::CharSetOptionError, ""));
    command.add_option("--chunk", options.chunk,
                       "end each read after N breaks and resume from a saved copy of the save area "
                       "(for testing hosts; default 0: the whole file in one read)")
        ->type_name("N")
        ->check(WholeNumberFrom(0));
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
    command.add_option("--attachments", options.attachmentDir,
                       "write each attachment into DIR once, named by its SHA-256 and extension")
        ->type_name("DIR");
    AddJobsOption(command, options.jobs, "worker threads");
    command.add_option("--max-size", options.maxSize,
                       "read at most SIZE bytes of each document (K, M, G: 1024, 1024^2, 1024^3 bytes)")
        ->type_name("SIZE")
        ->transform(SizeInBytes());
    command.add_option("--timeout", options.timeout, "stop reading a document after SECONDS (default 0: never)")
        ->type_name("SECONDS")
        ->check(Seconds());
    command.add_option("--depth", options.depth, "levels of text attachments read as documents (default 2)")
        ->type_name("N")
        ->check(WholeNumberFrom(0));
    command.add_flag_callback("--progress", [&options] { options.progress = 1; },
                              "show progress on standard error even when it is not a terminal");
    command.add_flag_callback("--no-progress", [&options] { options.progress = 0; }, "never show progress");
    command.add_flag("--no-text", options.noText, "leave each record's text out; a mail's body stays");
    command.add_flag("--prefer-html", options.preferHtml,
                     "the body of a multipart/alternative from its HTML part instead of the plain text");
    command.add_flag("--resume", options.resume, "with -o FILE: skip the documents already in FILE and append");
}

CLI::App *FindCommand(const CLI::App &app, const std::string &name) {
    try {
        return app.get_subcommand(name);
    } catch (const CLI::OptionNotFound &) {
        return nullptr;
    }
}

// The problem, then the commands in the order of the help.
int CommandMissing(const CLI::App &app, const std::string &problem) {
    ReportError(problem);
    std::string names;
    for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; }))
        names += (names.empty() ? "" : ", ") + command->get_name();
    std::fprintf(stderr, "The commands are %s (see 'vstext --help').\n", names.c_str());
    return kExitUsage;
}

int UnknownCommand(const CLI::App &app, const std::string &name) {
    return CommandMissing(app, "unknown command " + Quote(name));
}

// A command line CLI11 refused: its message after "vstext: " (an argument
// nothing took named by us, quoted), and where the options of the command
// are explained when the message is not about a value.
int UsageError(const CLI::App &app, const CLI::ParseError &e) {
    if (e.get_name() == "ValidationError") {
        ReportError(e.what());
        return kExitUsage;
    }
    const CLI::App *command = &app;
    std::string help = "vstext";
    for (const CLI::App *parsed : app.get_subcommands()) command = parsed, help += " " + parsed->get_name();
    std::vector<std::string> extras = command->remaining();
    std::string message;
    if (!extras.empty()) {
        message = (extras[0].starts_with('-') ? "unknown option " : "unexpected argument ") + Quote(extras[0]);
    } else {
        message = Printable(e.what());
        // "The following..." reads on after "vstext: " in lower case; "FILE is required" stays.
        if (message.size() > 1 && std::islower(static_cast<unsigned char>(message[1])))
            message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    }
    ReportError(message + " (see '" + help + " --help')");
    return kExitUsage;
}

// "vstext help [COMMAND]", before the parser, which would take COMMAND for
// the command itself; nullopt leaves "vstext help --help" to the parser.
std::optional<int> Help(const CLI::App &app, int argc, char **argv) {
    if (argc == 2) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    }
    if (argv[2][0] == '-') return std::nullopt;
    if (argc > 3) {
        ReportError("help takes one COMMAND (see 'vstext help help')");
        return kExitUsage;
    }
    const CLI::App *topic = FindCommand(app, argv[2]);
    if (!topic) return UnknownCommand(app, argv[2]);
    std::fputs(topic->help("vstext").c_str(), stdout);
    return kExitOk;
}

// What the options of extract cannot mean together, or nothing.
std::optional<std::string> ExtractUsageProblem(const ExtractOptions &options) {
    if (options.resume && options.output.empty()) return "--resume needs -o FILE";
    // Records to skip are read back from it: a device or a pipe has none and may never end.
    struct stat st {};
    if (options.resume && ::stat(options.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "--resume needs -o FILE to be an ordinary file: " + Quote(options.output) + " is not";
    if (options.inputs.empty() && options.manifest.empty()) return "extract needs an INPUT or --manifest FILE";
    if (options.manifest == "-" && std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end())
        return "standard input cannot be both a document and the manifest";
    return std::nullopt;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"vstext: the text of files of the 36 types the vs_text filter reads, as UTF-8, "
                 "their mail fields and their attachments."};
    app.name("vstext");
    app.set_version_flag("--version", "vstext " VSTEXT_VERSION);
    app.require_subcommand(1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");

    TextOptions text;
    CLI::App *textCommand = app.add_subcommand("text", "write the text of each FILE to standard output as UTF-8");
    AddCommonOptions(*textCommand, text);
    textCommand->add_option("-o,--output", text.output, "write the text into this file instead")->type_name("FILE");
    textCommand->add_flag("--body", text.body,
                          "of a mail only its words: no header lines, delimiters or part headers, HTML as text");
    textCommand->add_flag("--prefer-html", text.preferHtml,
                          "with --body: of a multipart/alternative the HTML part instead of the plain text");
    textCommand->add_flag("--raw-headers", text.rawHeaders,
                          "show mail header lines as they stand: encoded words not decoded, folded lines kept");
    AddJobsOption(*textCommand, text.jobs,
                  "threads for one large plain file, read in pieces that give the same text (1: one stream)");
    textCommand->add_option("--piece-size", text.pieceSize,
                            "bytes per piece of a large file (for testing; default 4 MiB, files from 16 MiB)")
        ->type_name("BYTES")
        ->check(WholeNumberFrom(1, UINT64_MAX));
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

    // Help answers it before the parser; COMMAND is declared for the help's own help.
    std::string helpTopic;
    CLI::App *helpCommand = app.add_subcommand("help", "show this help, or with COMMAND that command's");
    helpCommand->add_option("COMMAND", helpTopic, "the command to explain")->type_name("");

    for (CLI::App *command : app.get_subcommands([](CLI::App *) { return true; })) command->group("Commands");
    app.footer("Run 'vstext help COMMAND' for the options of a command.");

    if (argc == 1) return CommandMissing(app, "no command given");
    // What is neither an option nor a command is named as such, not taken
    // for an unexpected argument.
    if (argv[1][0] != '-' && !FindCommand(app, argv[1])) return UnknownCommand(app, argv[1]);
    if (std::string_view(argv[1]) == "help")
        if (std::optional<int> status = Help(app, argc, argv)) return *status;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) return app.exit(e) == 0 ? kExitOk : kExitUsage;  // --help, --version
        return UsageError(app, e);
    }
    if (std::optional<std::string> problem = *extractCommand ? ExtractUsageProblem(extract) : std::nullopt) {
        ReportError(*problem);
        return kExitUsage;
    }
    if (*textCommand) return RunText(text);
    if (*infoCommand) return RunInfo(info);
    if (*attachmentsCommand) return RunAttachments(attachments);
    if (*eventsCommand) return RunEvents(events);
    if (*extractCommand) return RunExtract(extract);
    if (*typesCommand) return RunTypes(types);
    ReportError("help takes one COMMAND (see 'vstext help help')");
    return kExitUsage;
}
