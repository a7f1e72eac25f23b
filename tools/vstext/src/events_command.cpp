/*
 * events_command.cpp - "vstext events": the output calls of one file as
 * JSON lines on standard output, the filter's own stream over the whole
 * input, unchanged.
 */
#include "commands.h"
#include "event_printer.h"
#include "messages.h"
#include "session.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/reading/input.h"
#include "vs_text/reading/type_choice.h"

namespace vs_text::cli {

// The filter's calls reach the printer while readToEnd runs, and the printer writes its lines to
// the sink. Failures at any step are thrown, and the outer catch turns them into the exit code.
int RunEvents(const EventOptions &options) {
    try {
        auto library = LoadFilter(options);
        vs_text::reading::ReadSettings settings = SettingsOf(options, *library);
        vs_text::reading::OpenedInput input = vs_text::reading::OpenInput(options.file);
        if (input.overOneStream())
            throw CommandError("cannot read " + Quote(input.displayName) +
                               ": too large for one stream (at most 4 GiB); this command reads it only as a mailbox "
                               "or a plain file");
        // Declared before the printer, which keeps a reference to it and so must not outlive it.
        vs_text::hostkit::BufferedWriter sink;
        EventPrinter printer(sink);
        vs_text::reading::TypeChoice type;
        try {
            type = vs_text::reading::ChooseType(settings.type, *input.file, *library);
        } catch (const vs_text::hostkit::FileError &e) {
            throw vs_text::reading::FileFailure("cannot read", input.displayName, e);
        }
        // Declared out here because StreamInput may put a wrapper in it for io to point at, which
        // has to outlive the document reading through io.
        std::unique_ptr<vs_text::hostkit::PrefixedIo> marked;
        IoObject *io = vs_text::reading::StreamInput(type, input.file->io(), marked);
        try {
            vs_text::hostkit::Document document(*library, io, type.fileId, input.filterName, printer);
            document.readToEnd(settings.policy);
        } catch (const vs_text::hostkit::DocumentError &e) {
            // Rethrown with the input's display name, so that the message says which file failed.
            throw CommandError("cannot read " + Quote(input.displayName) + ": " + e.what());
        }
        // The printer buffers lines of its own, so they have to go to the sink before it is
        // closed.
        printer.finish();
        CloseOutput(sink);
    } catch (const std::exception &e) {
        return ReportFailure("cannot read " + QuotedInput(options.file), e);
    }
    return kExitOk;
}

}  // namespace vs_text::cli
