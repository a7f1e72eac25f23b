/*
 * session.cpp - loading the filter and opening one input's stream.
 */
#include "session.h"

#include "messages.h"

#include <cerrno>

namespace vstext_cli {

using vs_text::hostkit::Document;
using vs_text::hostkit::DocumentError;
using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::LibraryError;
using vs_text::hostkit::LibraryOptions;

std::unique_ptr<FilterLibrary> LoadFilter(const CommonOptions &options) {
    try {
        LibraryOptions settings;
        settings.path = options.library;
        return FilterLibrary::Load(settings);
    } catch (const LibraryError &e) {
        throw CommandError(e.what());
    }
}

vs_text::hostkit::ReadPolicy PolicyOf(const CommonOptions &options) {
    vs_text::hostkit::ReadPolicy policy;
    policy.breaksPerRead = options.chunk;
    return policy;
}

Session OpenInputSession(const std::string &argument, const TypeRequest &request, const FilterLibrary &library) {
    Session session{OpenInput(argument, true), {}, nullptr, nullptr};
    try {
        session.type = ChooseType(request, *session.input.file, library);
    } catch (const vs_text::hostkit::FileError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
    return session;
}

namespace {

// The copy of standard input or a pipe as the source of windows.
class InputSource final : public vs_text::hostkit::ByteSource {
public:
    InputSource(const vs_text::hostkit::FileIo &file, std::string name) : file_(file), name_(std::move(name)) {}
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override {
        try {
            return static_cast<ssize_t>(file_.readAt(offset, buffer, count));
        } catch (const vs_text::hostkit::FileError &e) {
            errno = e.error() ? e.error() : EIO;
            return -1;
        }
    }
    uint64_t size() const override { return file_.size(); }
    const std::string &name() const override { return name_; }

private:
    const vs_text::hostkit::FileIo &file_;
    std::string name_;
};

}  // namespace

std::shared_ptr<const vs_text::hostkit::ByteSource> WindowSource(const Session &session) {
    if (session.input.whole) return session.input.whole;
    return std::make_shared<InputSource>(*session.input.file, session.input.displayName);
}

IoObject *WholeFileInput(Session &session) {
    if (OverOneStream(session.input))
        throw CommandError("cannot read " + Quote(session.input.displayName) +
                           ": too large for one stream (at most 4 GiB); this command reads it only as a mailbox "
                           "or a plain file");
    return StreamInput(session.type, session.input.file->io(), session.marked);
}

std::unique_ptr<Document> OpenDocument(const Session &session, IoObject *io, const FilterLibrary &library,
                                       vs_text::hostkit::OutputHandler &handler) {
    try {
        return std::make_unique<Document>(library, io, session.type.fileId, session.input.filterName, handler);
    } catch (const DocumentError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
}

Session OpenSession(const std::string &argument, const TypeRequest &request, const FilterLibrary &library,
                    vs_text::hostkit::OutputHandler &handler) {
    Session session = OpenInputSession(argument, request, library);
    session.document = OpenDocument(session, WholeFileInput(session), library, handler);
    return session;
}

}  // namespace vstext_cli
