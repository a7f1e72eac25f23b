/*
 * attachments_command.cpp - "vstext attachments": every attachment of one
 * input, its bytes read through the reading route's source for it, written
 * into the output folder, one line per file written on standard output.
 *
 * Each document is read to its end first; then each of its attachments is
 * read in turn.  A name that had to be changed (a path, a control
 * character, more bytes than a file name may have) is said on standard error;
 * an attachment that cannot be written is reported and the others are
 * still written (exit code 1).
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "session.h"
#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/output_folder.h"

namespace vs_text::cli {

namespace {

using vs_text::hostkit::DocumentError;
using vs_text::reading::AttachmentEntry;
using vs_text::reading::DocumentRecord;
using vs_text::reading::OpenDocument;
using vs_text::reading::OutputFolder;

constexpr size_t kPieceSize = 256 * 1024;

// Copies the decoded bytes to fd; throws CommandError naming the target.
void Copy(vs_text::reading::AttachmentReader &from, int fd, const std::string &target) {
    std::vector<char> piece(kPieceSize);
    for (;;) {
        size_t n = from.read(piece.data(), piece.size());
        if (n == 0) return;
        if (!vs_text::hostkit::WriteFully(fd, piece.data(), n))
            throw CommandError("cannot write " + Quote(target) + ": " + std::strerror(errno));
    }
}

// Writes one attachment; index numbers it in the whole input.
void Extract(OpenDocument &document, const AttachmentEntry &attachment, unsigned index, OutputFolder &folder) {
    // An unnamed part is named after its number and type quietly; a name
    // that had to be changed is said.
    std::string name = vs_text::reading::SafeAttachmentName(attachment.name, index, attachment.contentType);
    if (!attachment.name.empty() && name != attachment.name)
        ReportError("attachment " + std::to_string(index) + ": name " + Quote(attachment.name) +
                    " is not a plain file name; saved as " + Quote(name));
    std::unique_ptr<vs_text::reading::AttachmentReader> bytes;
    try {
        bytes = document.openAttachment(attachment);
    } catch (const DocumentError &e) {
        throw CommandError("attachment " + std::to_string(index) + ": " + e.what());
    }
    OutputFolder::NewFile file =
        folder.create(name, "attachment-" + std::to_string(index) + vs_text::reading::ExtensionOf(name));
    std::string target = folder.pathOf(file.name);
    auto abandon = [&] {
        if (file.fd >= 0) ::close(file.fd);
        folder.remove(file.name);  // no incomplete file is left behind
    };
    try {
        Copy(*bytes, file.fd, target);
        int closed = ::close(file.fd);
        file.fd = -1;
        if (closed != 0) throw CommandError("cannot write " + Quote(target) + ": " + std::strerror(errno));
    } catch (const DocumentError &e) {
        abandon();
        throw CommandError("cannot decode " + Quote(target) + ": " + e.what());
    } catch (const ReadingError &e) {
        abandon();
        throw CommandError("cannot decode " + Quote(target) + ": " + e.what());
    } catch (const CommandError &) {
        abandon();
        throw;
    }
    std::printf("%s\n", target.c_str());
    std::fflush(stdout);  // a lost listing is told once, at the end
}

// Every attachment of every document, numbered across the input; the
// folder is made at the first.
class AttachmentWriter final : public vs_text::reading::DocumentVisitor {
public:
    AttachmentWriter(const AttachmentOptions &options, int &status) : options_(options), status_(status) {}

    bool read(DocumentRecord &record, OpenDocument &document) override {
        for (const AttachmentEntry &attachment : record.attachments) {
            try {
                if (!folder_) folder_ = std::make_unique<OutputFolder>(options_.folder, options_.force);
                Extract(document, attachment, ++index_, *folder_);
            } catch (const ReadingError &e) {
                if (!folder_) throw;  // no folder: nothing can be written
                report(e.what());
            } catch (const CommandError &e) {
                report(e.what());
            }
        }
        return true;
    }
    void failed(const DocumentRecord &record) override { report(record.error->message); }

private:
    void report(const std::string &message) {
        ReportError(message);
        status_ = kExitFailure;
    }

    const AttachmentOptions &options_;
    int &status_;
    std::unique_ptr<OutputFolder> folder_;
    unsigned index_ = 0;
};

}  // namespace

int RunAttachments(const AttachmentOptions &options) {
    int status = kExitOk;
    try {
        auto library = LoadFilter(options);
        vs_text::reading::ReadSettings settings = SettingsOf(options, *library);
        settings.pieceJobs = 0;  // a file over 4 GiB on every core
        AttachmentWriter writer(options, status);
        vs_text::reading::ReadInput(*library, options.file, settings, writer);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw CommandError(std::string("cannot write standard output: ") +
                               std::strerror(errno != 0 ? errno : EIO));
    } catch (const std::exception &e) {
        return ReportFailure("cannot read " + QuotedInput(options.file), e);
    }
    return status;
}

}  // namespace vs_text::cli
