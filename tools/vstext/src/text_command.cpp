/*
 * text_command.cpp - "vstext text": the text of each file, as UTF-8, on
 * standard output or in the file -o names.  A file that fails is reported
 * and the others are still written; the exit code is then 1.
 */
#include <memory>

#include "commands.h"
#include "messages.h"
#include "session.h"

namespace vs_text::cli {

namespace {

// Files at least this large are read in pieces when more than one job may run.
constexpr uint64_t kPiecesFrom = 16u << 20;

// Every document's text into the sink, in order; a document that fails is
// reported, after the text of those before it.
class TextWriter final : public vs_text::reading::DocumentVisitor {
public:
    TextWriter(vs_text::hostkit::BufferedWriter &sink, int &status) : sink_(sink), status_(status) {}
    vs_text::hostkit::TextSink *textSink() override { return &sink_; }
    bool read(vs_text::reading::DocumentRecord &, vs_text::reading::OpenDocument &) override { return true; }
    void failed(const vs_text::reading::DocumentRecord &record) override {
        sink_.flush();
        ReportError(record.error->message);
        status_ = kExitFailure;
    }

private:
    vs_text::hostkit::BufferedWriter &sink_;
    int &status_;
};

}  // namespace

int RunText(const TextOptions &options) {
    int status = kExitOk;
    try {
        auto library = LoadFilter(options);
        vs_text::reading::ReadSettings settings = SettingsOf(options, *library);
        settings.rawHeaders = options.rawHeaders;
        settings.separatorLines = true;
        settings.headerFields = false;  // the text shows the header lines themselves
        settings.bodyAsText = options.body;
        settings.preferHtml = options.preferHtml;
        settings.pieceJobs = options.jobs;
        settings.pieceSize = options.pieceSize;
        settings.piecesFrom = options.pieceSize != 0 ? 2 * options.pieceSize : kPiecesFrom;
        if (!options.output.empty()) RefuseOutputOverInputs(options.files, options.output);
        std::unique_ptr<vs_text::hostkit::BufferedWriter> sink = OpenOutput(options.output);
        TextWriter writer(*sink, status);
        for (const std::string &file : options.files) {
            try {
                if (!vs_text::reading::ReadInput(*library, file, settings, writer)) break;  // the output failed
            } catch (const std::exception &e) {
                sink->flush();  // the text of the files before it first, as they came
                status = ReportFailure("cannot read " + QuotedInput(file), e);
            }
        }
        CloseOutput(*sink);
    } catch (const std::exception &e) {
        return ReportFailure("cannot write the text", e);
    }
    return status;
}

}  // namespace vs_text::cli
