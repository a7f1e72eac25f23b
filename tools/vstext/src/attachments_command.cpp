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
#include "mail_reading.h"
#include "messages.h"
#include "output_folder.h"
#include "session.h"
#include "text_pieces.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli {

namespace {

using vs_text::hostkit::AttachmentMarker;
using vs_text::hostkit::Document;
using vs_text::hostkit::DocumentError;
using vs_text::hostkit::EmbeddedFile;
using vs_text::hostkit::MailAttachment;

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

// Where an attachment's bytes come from: the sub-stream of a block, or the
// bytes the mail view kept.
struct Source {
    std::unique_ptr<EmbeddedFile> embedded;
    const std::string *bytes = nullptr;
};

void Write(Source &source, int fd, const std::string &target) {
    if (source.embedded) {
        Copy(*source.embedded, fd, target);
    } else if (!vs_text::hostkit::WriteFully(fd, source.bytes->data(), source.bytes->size())) {
        throw CommandError("cannot write " + Quote(target) + ": " + std::strerror(errno));
    }
}

// Writes one attachment; index numbers it in the whole file.  raw: the
// part's body as the file holds it, for a part the stream shows as lines
// that are not decoded (7bit, 8bit, binary), or null.
void Extract(Document &document, const MailAttachment &attachment, unsigned index, OutputFolder &folder,
             const std::string *raw = nullptr) {
    std::string name = SafeAttachmentName(attachment.name, index);
    if (name != attachment.name)
        ReportError("attachment " + std::to_string(index) + ": name " + Quote(attachment.name) +
                    " is not a plain file name; saved as " + Quote(name));
    Source source;
    if (attachment.embedded) {
        try {
            source.embedded = document.openEmbedded(attachment.position, attachment.flags);
        } catch (const DocumentError &e) {
            throw CommandError("attachment " + std::to_string(index) + ": " + e.what());
        }
    } else {
        source.bytes = raw ? raw : &attachment.bytes;
    }
    OutputFolder::NewFile file = folder.create(name);
    std::string target = folder.pathOf(file.name);
    auto abandon = [&] {
        if (file.fd >= 0) ::close(file.fd);
        folder.remove(file.name);  // no incomplete file is left behind
    };
    try {
        Write(source, file.fd, target);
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
        TypeRequest request = ParseTypeRequest(options.type, *library, options.charSet);
        Session session = OpenInputSession(options.file, request, *library);
        std::unique_ptr<OutputFolder> folder;  // made on the first attachment
        unsigned index = 0;
        auto extract = [&](Document &document, const MailAttachment &attachment, const std::string *raw = nullptr) {
            try {
                if (!folder) folder = std::make_unique<OutputFolder>(options.folder, options.force);
                Extract(document, attachment, ++index, *folder, raw);
            } catch (const CommandError &e) {
                if (!folder) throw;  // no folder: nothing can be written
                ReportError(e.what());
                status = kExitFailure;
            }
        };
        if (ReadsAsMail(session.type)) {
            const vs_text::hostkit::FileIo &input = *session.input.file;
            auto read = [&input](uint64_t offset, void *buffer, size_t count) {
                return input.readAt(offset, buffer, count);
            };
            ReadMail(session, *library, {}, nullptr, PolicyOf(options),
                     [&](const MessageFacts &message, Document &document) {
                         for (const MailAttachment &attachment : message.attachments) {
                             if (attachment.embedded || attachment.bodyStart < 0) {
                                 extract(document, attachment);
                                 continue;
                             }
                             // Bytes the stream cannot show (NUL, a lone CR) come from the file.
                             std::string raw = vs_text::hostkit::ReadPartBody(
                                 read, message.streamStart + static_cast<uint64_t>(attachment.bodyStart),
                                 message.streamEnd, attachment.boundary);
                             extract(document, attachment, &raw);
                         }
                     });
            return status;
        }
        if (OverOneStream(session.input)) {
            // Each block is opened through the window its marker came from.
            for (const vs_text::hostkit::WindowMarker &marker : ReadPlainFileInPieces(session, *library).markers) {
                vs_text::hostkit::TextCollector none(nullptr);
                vs_text::hostkit::FileWindow window = WindowAt(session, marker.windowStart);
                std::unique_ptr<Document> document = OpenDocument(session, window.io(), *library, none);
                extract(*document, AttachmentOf(marker));
            }
            return status;
        }
        vs_text::hostkit::TextCollector collector(nullptr);
        session.document = OpenDocument(session, WholeFileInput(session), *library, collector);
        collector.start(session.document->charSet());
        session.document->readToEnd(PolicyOf(options));
        for (const AttachmentMarker &marker : collector.markers()) extract(*session.document, AttachmentOf({marker, 0}));
    } catch (const CommandError &e) {
        ReportError(e.what());
        return kExitFailure;
    }
    return status;
}

}  // namespace vs_text::cli
