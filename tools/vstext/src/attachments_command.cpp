/*
 * attachments_command.cpp - "vstext attachments": every embedded file of one
 * input, decoded through VwDoSpecial and the sub-stream, written into the
 * output folder, one line per file written on standard output.
 *
 * The stream is read to its end first, collecting the markers; then each
 * block is opened in turn.  A name that had to be changed is said on
 * standard error; an attachment that cannot be written is reported and the
 * others are still written (exit code 1).
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "output_folder.h"
#include "session.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/text_collector.h"

namespace vstext_cli {

namespace {

using vs_text::hostkit::AttachmentMarker;
using vs_text::hostkit::Document;
using vs_text::hostkit::DocumentError;
using vs_text::hostkit::EmbeddedFile;

constexpr size_t kPieceSize = 256 * 1024;

// Copies the decoded bytes to fd; throws CommandError naming the target.
void Copy(EmbeddedFile &from, int fd, const std::string &target) {
    std::vector<char> piece(kPieceSize);
    for (;;) {
        size_t n = from.read(piece.data(), piece.size());
        if (n == 0) return;
        if (!vs_text::hostkit::WriteFully(fd, piece.data(), n))
            throw CommandError("cannot write " + Quote(target) + ": " + std::strerror(errno));
    }
}

void Extract(Document &document, const AttachmentMarker &marker, OutputFolder &folder) {
    std::string name = SafeAttachmentName(marker.name, marker.index);
    if (name != marker.name)
        ReportError("attachment " + std::to_string(marker.index) + ": name " + Quote(marker.name) +
                    " is not a plain file name; saved as " + Quote(name));
    std::unique_ptr<EmbeddedFile> embedded;
    try {
        embedded = document.openEmbedded(marker.position, marker.flags);
    } catch (const DocumentError &e) {
        throw CommandError("attachment " + std::to_string(marker.index) + ": " + e.what());
    }
    OutputFolder::NewFile file = folder.create(name);
    std::string target = folder.pathOf(file.name);
    auto abandon = [&] {
        if (file.fd >= 0) ::close(file.fd);
        folder.remove(file.name);  // no incomplete file is left behind
    };
    try {
        Copy(*embedded, file.fd, target);
        int closed = ::close(file.fd);
        file.fd = -1;
        if (closed != 0) throw CommandError("cannot write " + Quote(target) + ": " + std::strerror(errno));
    } catch (const DocumentError &e) {
        abandon();
        throw CommandError("cannot decode " + Quote(target) + ": " + e.what());
    } catch (const CommandError &) {
        abandon();
        throw;
    }
    std::printf("%s\n", target.c_str());
    std::fflush(stdout);
}

}  // namespace

int RunAttachments(const AttachmentOptions &options) {
    int status = kExitOk;
    try {
        auto library = LoadFilter(options);
        TypeRequest request = ParseTypeRequest(options.type, *library);
        vs_text::hostkit::TextCollector collector(nullptr);
        Session session = OpenSession(options.file, request, *library, collector);
        collector.start(session.document->charSet());
        session.document->readToEnd(PolicyOf(options));
        if (collector.markers().empty()) return kExitOk;
        OutputFolder folder(options.folder, options.force);
        for (const AttachmentMarker &marker : collector.markers()) {
            try {
                Extract(*session.document, marker, folder);
            } catch (const CommandError &e) {
                ReportError(e.what());
                status = kExitFailure;
            }
        }
    } catch (const CommandError &e) {
        ReportError(e.what());
        return kExitFailure;
    }
    return status;
}

}  // namespace vstext_cli
