/*
 * text_command.cpp - "vstext text": the text of each file, as UTF-8, on
 * standard output or in the file -o names.  A file that fails is reported
 * and the others are still written; the exit code is then 1.
 */
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "commands.h"
#include "fd_sink.h"
#include "mail_reading.h"
#include "messages.h"
#include "session.h"
#include "text_pieces.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli {

namespace {

using vs_text::hostkit::TextCollector;

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Writing the text over one of the inputs would destroy it.
void RefuseOutputOverInput(const TextOptions &options) {
    for (const std::string &file : options.files)
        if (file != "-" && SameFile(file, options.output))
            throw CommandError("cannot write " + Quote(options.output) + ": it is also an input file");
}

// Reads one file into the sink; false when the sink failed (no use going on).
bool WriteText(const std::string &file, const TypeRequest &request, const vs_text::hostkit::FilterLibrary &library,
               const TextOptions &options, FdSink &sink) {
    Session session = OpenInputSession(file, request, library);
    if (std::optional<bool> written = WriteTextOfLargeFile(session, library, options, sink)) return *written;
    if (ReadsAsMail(session.type)) {
        vs_text::hostkit::MailViewOptions view;
        view.rawHeaders = options.rawHeaders;
        return ReadMail(session, library, view, &sink, PolicyOf(options), nullptr);
    }
    TextCollector collector(&sink);
    session.document = OpenDocument(session, WholeFileInput(session), library, collector);
    collector.start(session.document->charSet());
    session.document->readToEnd(PolicyOf(options));
    return collector.finish();
}

}  // namespace

int RunText(const TextOptions &options) {
    int status = kExitOk;
    try {
        auto library = LoadFilter(options);
        TypeRequest request = ParseTypeRequest(options.type, *library, options.charSet);
        if (!options.output.empty()) RefuseOutputOverInput(options);
        std::unique_ptr<FdSink> sink = options.output.empty() ? std::make_unique<FdSink>()
                                                              : std::make_unique<FdSink>(options.output);
        for (const std::string &file : options.files) {
            try {
                if (!WriteText(file, request, *library, options, *sink)) break;
            } catch (const CommandError &e) {
                sink->flush();  // the text of the files before it first, as they came
                ReportError(e.what());
                status = kExitFailure;
            }
        }
        sink->close();
    } catch (const CommandError &e) {
        ReportError(e.what());
        return kExitFailure;
    }
    return status;
}

}  // namespace vs_text::cli
