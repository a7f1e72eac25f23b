/*
 * events_command.cpp - "vstext events": the output calls of one file as
 * JSON lines on standard output.
 */
#include "commands.h"
#include "event_printer.h"
#include "fd_sink.h"
#include "messages.h"
#include "session.h"

namespace vs_text::cli {

int RunEvents(const EventOptions &options) {
    try {
        auto library = LoadFilter(options);
        TypeRequest request = ParseTypeRequest(options.type, *library, options.charSet);
        FdSink sink;
        EventPrinter printer(sink);
        Session session = OpenSession(options.file, request, *library, printer);
        session.document->readToEnd(PolicyOf(options));
        printer.finish();
        sink.close();
    } catch (const CommandError &e) {
        ReportError(e.what());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace vs_text::cli
