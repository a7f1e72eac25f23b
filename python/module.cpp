/*
 * module.cpp - vs_text._vs_text, the extension of the package "vs_text":
 * the reading route of the host kit for Python, the same documents and
 * bytes as vstext's.
 *
 *   extract(path_or_bytes, type="auto", ...) -> Document
 *   iter_extract(paths, jobs=None, ...) -> iterator of dicts, the records
 *       "vstext extract" writes, in the order of the paths
 *
 * The filter library is loaded once per process: $VS_TEXT_LIBRARY when it is
 * set, else the one beside this module (the build tree), else the one in the
 * library folder it was installed with, else where vstext looks for it.
 *
 * Every wait for the route (a read, a pipe, the next record) happens with
 * the GIL released on another thread than the caller's, which wakes every
 * 50 ms to run Python's signal handlers, so that Ctrl-C is honoured at once.
 * Failures become the package's ExtractError (an OSError: with errno and
 * the file when the system is the cause), made by vs_text._error.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <any>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vs_text/hostkit/byte_source.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/descriptors.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/reading/error.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input.h"
#include "vs_text/reading/input_lister.h"
#include "vs_text/reading/runner.h"

#include "record_objects.h"

namespace py = pybind11;
using namespace vs_text::reading;
using vs_text::hostkit::FilterLibrary;
using vs_text::python::RecordValue;
using vs_text::python::TextUnits;

namespace {

// Asks the dynamic loader which shared object holds this very function, then cuts the file name
// off: "/a/b/vs_text.so" gives "/a/b", and a bare "vs_text.so" gives ".".
std::string ModuleFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ModuleFolder), &info) == 0 || !info.dli_fname) return "";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

const FilterLibrary &Library() {
    static std::mutex lock;
    // Never unloaded: a read left to end on its own after a Ctrl-C may still
    // use it while the interpreter exits.
    static FilterLibrary *library = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (!library) {
        vs_text::hostkit::LibraryOptions options;
        // Beside the module (the build tree), then in the library folder it
        // was installed beside (PREFIX/lib from PREFIX/lib/pythonX.Y/...).
        std::string folder = ModuleFolder();
        for (const std::string &candidate : {folder + "/" + FilterLibrary::kFileName,
                                             folder + "/" VS_TEXT_MODULE_TO_LIB "/" + FilterLibrary::kFileName}) {
            struct stat st {};
            if (std::getenv(FilterLibrary::kEnvironmentVariable) || ::stat(candidate.c_str(), &st) != 0) continue;
            options.path = candidate;
            break;
        }
        try {
            library = FilterLibrary::Load(options).release();
        } catch (const vs_text::hostkit::LibraryError &e) {
            throw ReadingError(e.what());
        }
    }
    return *library;
}

// Runs work on a thread of its own while the caller waits with the GIL
// released, waking every 50 ms to run Python's signal handlers: a handler
// that raises (Ctrl-C's KeyboardInterrupt) ends the wait at once.  The work
// is then left to end on its own and its result dropped, so it must own
// everything it touches and touch nothing of Python's.
template <typename Result>
Result Interruptibly(std::function<Result()> work) {
    struct State {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(state->lock);
        state->result = std::move(result);
        state->failure = failure;
        state->finished = true;
        state->done.notify_all();
    }).detach();
    for (;;) {
        {
            py::gil_scoped_release release;
            std::unique_lock<std::mutex> hold(state->lock);
            if (state->done.wait_for(hold, std::chrono::milliseconds(50), [&] { return state->finished; })) break;
        }
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    if (state->failure) std::rethrow_exception(state->failure);
    return std::move(*state->result);
}

// A path argument as open() takes one (str, bytes or os.PathLike), as the
// bytes the system is given; a NUL byte in it is a ValueError, as there.
std::string PathArgument(py::handle path) {
    std::string bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    return bytes;
}

// type= as vstext's --type: a type's id as an int, or a str (an id, a
// type's name in any case, or "auto").
std::string TypeArgument(py::handle type) {
    if (py::isinstance<py::str>(type)) return type.cast<std::string>();
    if (PyLong_Check(type.ptr()) && !PyBool_Check(type.ptr())) return py::str(type).cast<std::string>();
    throw py::type_error("type must be an int (a type's id) or a str (its name, or \"auto\"), not " +
                         py::str(py::type::handle_of(type).attr("__name__")).cast<std::string>());
}

// Owns the output folders that ExtractSettings refers to by plain pointer, so a Settings must
// outlive every read made with its settings member.
struct Settings {
    ExtractSettings settings;
    std::unique_ptr<SharedFolder> textFolder, attachmentFolder;
};

std::shared_ptr<Settings> MakeSettings(py::handle type, const std::optional<std::string> &charSet, uint64_t maxSize,
                                       double timeout, unsigned depth, const std::optional<std::string> &textDir,
                                       const std::optional<std::string> &attachmentDir) {
    auto s = std::make_shared<Settings>();
    s->settings.type = ParseTypeRequest(TypeArgument(type), Library(), charSet.value_or(""));
    if (textDir) s->textFolder = std::make_unique<SharedFolder>(*textDir);
    if (attachmentDir) s->attachmentFolder = std::make_unique<SharedFolder>(*attachmentDir);
    s->settings.maxSize = maxSize;
    s->settings.timeout = TimeoutOf(timeout);
    s->settings.depth = depth;
    s->settings.body = true;
    s->settings.textForm = TextSpool::Form::Utf8;  // made into strs, never into JSON
    s->settings.textFolder = s->textFolder.get();
    s->settings.attachmentFolder = s->attachmentFolder.get();
    return s;
}

// Bytes given to extract(), copied to an unnamed file, read as a file is.
std::shared_ptr<OpenedFile> CopyOfBytes(const std::string &bytes) {
    int fd = vs_text::hostkit::OpenUnnamedFile();
    if (fd < 0) throw ReadingError("cannot make a temporary file for the bytes", "", errno);
    if (!vs_text::hostkit::WriteFully(fd, bytes.data(), bytes.size())) {
        int error = errno;
        ::close(fd);
        throw ReadingError("cannot write the bytes to a temporary file", "", error);
    }
    return std::make_shared<OpenedFile>(vs_text::hostkit::LargeFile::Adopt(fd, "<bytes>", bytes.size()), nullptr,
                                        /*copy=*/true);
}

// What a file was when its documents were read, to tell whether it is still
// that file when an attachment's bytes are read from it again.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    static FileIdentity Of(const vs_text::hostkit::LargeFile &file) {
        struct stat st {};
        if (::fstat(file.descriptor(), &st) != 0) return {};
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    bool operator==(const FileIdentity &o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Where the attachments of one input are read again from, shared by them
// all.  No descriptor is held for a file of the user's, so that any number
// of Documents may be kept: it is opened again by its path for each read.
struct Origin {
    std::string path;                          // as given
    std::shared_ptr<const std::string> bytes;  // bytes handed over, copied to a file again for each read
    std::shared_ptr<OpenedFile> copy;          // a pipe's copy, which has no path to open again
    FileIdentity identity;                     // a file by path: what it was when read

    // The input's bytes again.  Throws ReadingError.
    std::shared_ptr<OpenedFile> reopen() const {
        if (bytes) return CopyOfBytes(*bytes);
        if (copy) return copy;
        std::shared_ptr<vs_text::hostkit::LargeFile> file;
        try {
            file = vs_text::hostkit::LargeFile::Open(path);
        } catch (const vs_text::hostkit::FileError &e) {
            throw FileFailure("cannot read", path, e);
        }
        if (!(FileIdentity::Of(*file) == identity))
            throw ReadingError("it has changed since it was read", path);
        return std::make_shared<OpenedFile>(file);
    }
};

struct Attachment {
    AttachmentEntry facts;
    DocumentSource source;  // the document it came from, its file not kept open
    std::shared_ptr<const Origin> origin;
    bool nested = false;    // an attachment of an attachment: not read again
    std::optional<py::bytes> cached;

    py::bytes data() {
        if (nested) throw ReadingError("the bytes of an attachment inside an attachment are not kept");
        if (!cached) {
            std::function<std::string()> read = [facts = facts, source = source, origin = origin] {
                try {
                    // Through the same source of bytes as every other path.
                    DocumentSource again = source;
                    again.opened = origin->reopen();
                    std::unique_ptr<AttachmentReader> reader = ReopenAttachment(Library(), again, facts);
                    return *ReadWhole(*reader);  // no limit: never nullopt
                } catch (const std::exception &e) {
                    std::string cause = e.what();
                    std::string file;
                    int error = 0;
                    if (const auto *reading = dynamic_cast<const ReadingError *>(&e))
                        file = reading->file(), error = reading->error();
                    if (error != 0) cause = vs_text::hostkit::ErrorText(error);
                    throw ReadingError("cannot read attachment " + std::to_string(facts.index) + " of " +
                                             Quote(SourceId(source)) + ": " + cause,
                                         file, error);
                }
            };
            cached = py::bytes(Interruptibly(std::move(read)));
        }
        return *cached;
    }
};

struct PyDocument {
    std::string id, path, limit, typeName, typeReason, charSet;
    py::str text;
    std::optional<std::string> body;  // a mail's words; None for other documents
    std::optional<std::string> skipped;  // "binary": binary data, not read
    int typeId = 0;
    std::optional<std::pair<uint64_t, uint64_t>> range;
    py::dict fields;
    std::vector<std::shared_ptr<Attachment>> attachments;
    std::vector<std::shared_ptr<PyDocument>> messages;  // of a mailbox
    std::vector<std::shared_ptr<PyDocument>> children;  // text attachments read as documents
};

py::object Optional(const std::optional<std::string> &v) { return v ? py::object(py::str(*v)) : py::object(py::none()); }

py::list AddressList(const std::vector<vs_text::hostkit::MailAddressEntry> &list) {
    py::list out;
    for (const vs_text::hostkit::MailAddressEntry &a : list) {
        py::dict entry;
        entry["name"] = Optional(a.name);
        entry["address"] = a.address;
        out.append(entry);
    }
    return out;
}

// The date as a datetime: aware with the mail's offset, naive when the mail
// does not tell its offset ("-00:00"), as email.utils.parsedate_to_datetime
// gives it.
py::object DateTimeOf(const std::optional<std::string> &iso) {
    if (!iso) return py::none();
    py::object datetime = py::module_::import("datetime").attr("datetime");
    constexpr std::string_view kUnknownOffset = "-00:00";
    if (std::string_view(*iso).ends_with(kUnknownOffset))
        return datetime.attr("fromisoformat")(iso->substr(0, iso->size() - kUnknownOffset.size()));
    return datetime.attr("fromisoformat")(*iso);
}

// A document's fields under the names of the JSON records, in snake_case.
py::dict FieldsDict(const DocumentFields &f) {
    py::dict fields;
    fields["from"] = Optional(f.from);
    fields["subject"] = Optional(f.subject);
    fields["date"] = Optional(f.date);
    fields["date_iso"] = Optional(f.dateIso);
    fields["datetime"] = DateTimeOf(f.dateIso);
    py::dict addresses;
    addresses["from"] = AddressList(f.addresses.from);
    addresses["sender"] = AddressList(f.addresses.sender);
    addresses["reply_to"] = AddressList(f.addresses.replyTo);
    addresses["to"] = AddressList(f.addresses.to);
    addresses["cc"] = AddressList(f.addresses.cc);
    addresses["bcc"] = AddressList(f.addresses.bcc);
    fields["addresses"] = addresses;
    fields["message_id"] = Optional(f.messageId);
    fields["in_reply_to"] = py::cast(f.inReplyTo);
    fields["references"] = py::cast(f.references);
    py::list headers;
    for (const auto &[name, value] : f.headers) headers.append(py::make_tuple(name, value));
    fields["headers"] = headers;
    return fields;
}

std::shared_ptr<PyDocument> FromRecords(std::vector<DocumentRecord> &records, size_t &at, const DocumentSource &source,
                                        const std::shared_ptr<const Origin> &origin, const std::string &shownPath) {
    DocumentRecord &r = records[at++];
    if (r.error) throw ReadingError(r.error->message);
    auto doc = std::make_shared<PyDocument>();
    doc->id = r.id;
    doc->path = shownPath;
    if (const auto *text = std::any_cast<TextUnits>(&r.prepared)) doc->text = text->str();
    doc->limit = r.limit;
    doc->body = r.body;
    if (!r.skipped.empty()) doc->skipped = r.skipped;
    doc->typeId = r.type.fileId;
    doc->typeName = r.type.name;
    doc->typeReason = r.type.reason;
    doc->charSet = vs_text::hostkit::DescribeCharSet(r.charSet).name;
    doc->range = r.range;
    doc->fields = FieldsDict(r.fields);
    for (const AttachmentEntry &facts : r.attachments)
        doc->attachments.push_back(
            std::make_shared<Attachment>(Attachment{facts, source, origin, r.depth > 0, std::nullopt}));
    // The records of its text attachments follow it, one level deeper; one
    // that failed is left out (its attachment entry remains).
    while (at < records.size() && records[at].depth == r.depth + 1 && records[at].parent == r.id) {
        if (records[at].error) {
            ++at;
            continue;
        }
        doc->children.push_back(FromRecords(records, at, source, origin, shownPath));
    }
    return doc;
}

// The documents of one input, read, and where their attachments are read
// again from: made without the GIL.
struct InputRead {
    std::vector<std::pair<DocumentSource, std::vector<DocumentRecord>>> documents;
    bool mailbox = false;
    std::shared_ptr<Origin> origin;
};

// Reads the file at path (bytes null) or the bytes, each document of it.
InputRead ReadOneInput(const std::string &path, std::shared_ptr<const std::string> bytes,
                    std::shared_ptr<Settings> settings) {
    InputRead read;
    read.origin = std::make_shared<Origin>();
    read.origin->path = path;
    std::shared_ptr<OpenedFile> file;
    if (bytes) {
        file = CopyOfBytes(*bytes);
        read.origin->bytes = std::move(bytes);
    } else {
        // A folder is an error here (IsADirectoryError), not a walk.
        // A pipe or a device is copied no further than the document is read.
        OpenedInput input = OpenInput(path, CopyLimits(settings->settings.maxSize, settings->settings.timeout));
        file = std::make_shared<OpenedFile>(input.whole, nullptr, input.copy);
        if (input.copy)
            read.origin->copy = file;
        else
            read.origin->identity = FileIdentity::Of(*input.whole);
    }
    InputDocuments documents(path, file);
    read.mailbox = documents.mailbox();
    for (DocumentSource source; documents.next(source);) {
        std::vector<DocumentRecord> records = ExtractDocument(Library(), source, settings->settings);
        for (DocumentRecord &r : records) {
            if (!r.text) continue;
            r.prepared = TextUnits::Of(*r.text);  // here, without the GIL
            r.text.reset();
        }
        source.opened.reset();  // the attachments open their origin again
        read.documents.emplace_back(std::move(source), std::move(records));
    }
    // Bytes are kept only for attachments to read them from.
    bool attachments = false;
    for (const auto &document : read.documents)
        for (const DocumentRecord &r : document.second) attachments |= r.depth == 0 && !r.attachments.empty();
    if (!attachments) read.origin->bytes.reset();
    return read;
}

std::shared_ptr<PyDocument> Extract(py::object input, py::object type, std::optional<std::string> charSet,
                                    uint64_t maxSize, double timeout, unsigned depth) {
    std::shared_ptr<Settings> settings = MakeSettings(type, charSet, maxSize, timeout, depth, std::nullopt, std::nullopt);
    std::string path;
    std::shared_ptr<const std::string> bytes;
    if (py::isinstance<py::bytes>(input) || py::isinstance<py::bytearray>(input) ||
        py::isinstance<py::memoryview>(input)) {
        bytes = std::make_shared<const std::string>(py::bytes(input).cast<std::string>());
        path = "<bytes>";
    } else {
        path = PathArgument(input);
    }
    const std::string &shown = path;
    InputRead read = Interruptibly<InputRead>([path, bytes, settings] { return ReadOneInput(path, bytes, settings); });
    if (read.documents.empty()) throw ReadingError("cannot read " + Quote(shown) + ": it holds no documents");
    // A mailbox becomes a Document whose messages are the documents.
    std::vector<std::shared_ptr<PyDocument>> documents;
    for (auto &[source, records] : read.documents) {
        size_t at = 0;
        documents.push_back(FromRecords(records, at, source, read.origin, shown));
    }
    if (!read.mailbox) return documents[0];
    auto box = std::make_shared<PyDocument>();
    box->id = box->path = shown;
    box->typeName = "mailbox";
    box->typeReason = "begins with a \"From \" separator line";
    box->messages = std::move(documents);
    box->fields = FieldsDict(DocumentFields{});
    return box;
}

// iter_extract: the run on its own thread, its records' values (made on
// the workers that read them) handed to Python through a bounded queue.
// Dropping the iterator stops the run: it is waited for up to 200 ms, then
// left to end on its own (a run blocked on a pipe may never end), owning
// all it uses.
class RecordStream {
public:
    // Counted in records, not bytes. When the reader falls this far behind, the run waits instead
    // of filling memory.
    static constexpr size_t kQueueLimit = 256;

    RecordStream(std::vector<std::string> paths, unsigned jobs, std::shared_ptr<Settings> settings, bool follow)
        : run_(std::make_shared<Run>()) {
        const FilterLibrary &library = Library();
        run_->settings = std::move(settings);
        run_->lister = std::make_unique<InputLister>(ListingOptions{std::move(paths), "", false, follow, {}});
        std::thread([run = run_, &library, jobs] { run->go(library, jobs); }).detach();
    }
    ~RecordStream() {
        std::unique_lock<std::mutex> hold(run_->lock);
        run_->stopped = true;
        run_->room.notify_all();
        py::gil_scoped_release release;
        run_->ready.wait_for(hold, std::chrono::milliseconds(200), [this] { return run_->finished; });
    }

    py::object next() {
        std::unique_lock<std::mutex> hold(run_->lock, std::defer_lock);
        for (bool waited = false;; waited = true) {
            if (waited && PyErr_CheckSignals() != 0) throw py::error_already_set();
            py::gil_scoped_release release;
            hold.lock();
            if (run_->ready.wait_for(hold, std::chrono::milliseconds(50),
                                     [this] { return run_->finished || !run_->queue.empty(); }))
                break;
            hold.unlock();
        }
        // Holding the lock, and the GIL again.
        if (run_->queue.empty()) {
            std::exception_ptr failure = std::exchange(run_->failure, nullptr);
            hold.unlock();
            if (failure) std::rethrow_exception(failure);
            throw py::stop_iteration();
        }
        RecordValue value = std::move(run_->queue.front());
        run_->queue.pop_front();
        run_->room.notify_all();
        hold.unlock();
        return vs_text::python::Objects(value);
    }

private:
    // Everything the run's thread uses, kept alive by it.
    struct Run {
        std::shared_ptr<Settings> settings;
        std::unique_ptr<InputLister> lister;
        std::mutex lock;
        std::condition_variable ready, room;
        std::deque<RecordValue> queue;
        bool finished = false, stopped = false;
        std::exception_ptr failure;  // what ended the run early, raised once by next

        void go(const FilterLibrary &library, unsigned jobs) {
            RunHooks hooks;
            hooks.prepare = [](std::vector<DocumentRecord> &records) {
                // On the worker that read them; the text, now in the value,
                // is let go at once.
                for (DocumentRecord &r : records) {
                    r.prepared = RecordValue::Of(r);
                    r.text.reset();
                }
            };
            hooks.consume = [this](std::vector<DocumentRecord> &records) {
                std::unique_lock<std::mutex> hold(lock);
                for (DocumentRecord &r : records) {
                    room.wait(hold, [this] { return stopped || queue.size() < kQueueLimit; });
                    if (stopped) return false;
                    queue.push_back(std::move(std::any_cast<RecordValue &>(r.prepared)));
                    ready.notify_all();
                }
                return true;
            };
            std::exception_ptr why;
            try {
                RunExtraction(library, *lister, settings->settings, jobs == 0 ? AllCores() : jobs, hooks);
            } catch (...) {
                why = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
            failure = why;
            ready.notify_all();
        }
    };
    std::shared_ptr<Run> run_;
};

}  // namespace

PYBIND11_MODULE(_vs_text, m) {
    m.doc() = "The extension of the package vs_text; import vs_text.";
    m.attr("__version__") = VS_TEXT_VERSION;
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const ReadingError &e) {
            py::object file = e.file().empty() ? py::object(py::none())
                                               : py::module_::import("os").attr("fsdecode")(py::bytes(e.file()));
            py::object error = py::module_::import("vs_text").attr("_error")(e.what(), e.error(), file);
            PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
        }
    });

    py::class_<Attachment, std::shared_ptr<Attachment>>(
        m, "Attachment",
        "An embedded file of a document: a MIME part or an encoded block.  Its bytes are read again from the "
        "document's file when data is first asked for.")
        .def_property_readonly(
            "index", [](const Attachment &a) { return a.facts.index; }, "its number in the document: 1, 2, ...")
        .def_property_readonly(
            "name", [](const Attachment &a) { return a.facts.name; },
            "the name the part or the block gives, as it stands (may be empty, or no safe file name)")
        .def_property_readonly(
            "encoding", [](const Attachment &a) { return a.facts.encoding; },
            "its transfer encoding: \"base64\", \"quoted-printable\", \"7bit\", \"uuencode\", ...")
        .def_property_readonly(
            "content_type", [](const Attachment &a) { return a.facts.contentType; },
            "its Content-Type, lower case (\"application/pdf\"); \"\" for a block outside the MIME parts")
        .def_property_readonly(
            "content_id", [](const Attachment &a) { return a.facts.contentId; },
            "its Content-ID without the angle brackets, or None")
        .def_property_readonly(
            "disposition",
            [](const Attachment &a) {
                return a.facts.disposition.empty() ? py::object(py::none()) : py::object(py::str(a.facts.disposition));
            },
            "its Content-Disposition (\"attachment\", \"inline\"), or None")
        .def_property_readonly(
            "size", [](const Attachment &a) { return a.facts.size; }, "the number of decoded bytes")
        .def_property_readonly(
            "sha256", [](const Attachment &a) { return a.facts.sha256; },
            "the SHA-256 of the decoded bytes, in hex; \"\" when they could not be decoded")
        .def_property_readonly(
            "error",
            [](const Attachment &a) {
                return a.facts.error.empty() ? py::object(py::none()) : py::object(py::str(a.facts.error));
            },
            "why the bytes could not be decoded, or None")
        .def_property_readonly("data", &Attachment::data,
                               "the decoded bytes, read from the document's file when first asked for and kept; "
                               "raises ExtractError when they cannot be read (the file is gone or has changed)")
        .def("__repr__", [](const Attachment &a) {
            return "<vs_text.Attachment " + std::to_string(a.facts.index) + " " + a.facts.name + ">";
        });

    py::class_<PyDocument, std::shared_ptr<PyDocument>>(m, "Document", "One document read by the filter.")
        .def_readonly("id", &PyDocument::id,
                      "the path, \"path#offset\" for a message of a mailbox, \"PARENT!INDEX\" for an attachment")
        .def_readonly("path", &PyDocument::path, "the path as given, or \"<bytes>\"")
        .def_readonly("text", &PyDocument::text, "the text, as vstext text writes it")
        .def_readonly("body", &PyDocument::body,
                      "a mail's words: no header lines, delimiters or part headers; None for a document that is no mail")
        .def_readonly("skipped", &PyDocument::skipped, "\"binary\" for binary data, which is not read; else None")
        .def_readonly("type", &PyDocument::typeName, "the name of the file type it was read as")
        .def_readonly("type_id", &PyDocument::typeId, "the id of the file type it was read as (as vstext types lists)")
        .def_readonly("type_reason", &PyDocument::typeReason, "why that type: \"given with --type\" or the detection's reason")
        .def_readonly("charset", &PyDocument::charSet, "the character set the text was read in")
        .def_readonly("range", &PyDocument::range, "the bytes of the input read, (start, end); None for a mailbox")
        .def_readonly("fields", &PyDocument::fields,
                      "the mail fields: from, subject, date, date_iso, datetime, addresses, message_id, "
                      "in_reply_to, references and headers")
        .def_property_readonly(
            "limit",
            [](const PyDocument &d) { return d.limit.empty() ? py::object(py::none()) : py::object(py::str(d.limit)); },
            "\"max-size\" or \"timeout\" when that limit cut the document short, else None")
        .def_readonly("attachments", &PyDocument::attachments, "its attachments, each an Attachment")
        .def_readonly("messages", &PyDocument::messages, "the messages of a mailbox, each a Document")
        .def_readonly("documents", &PyDocument::children, "text attachments read as documents")
        .def("__repr__", [](const PyDocument &d) { return "<vs_text.Document " + d.id + " " + d.typeName + ">"; });

    py::class_<RecordStream>(m, "RecordStream",
                             "The records of iter_extract as they are read; dropping it stops the run.")
        .def("__iter__", [](RecordStream &s) -> RecordStream & { return s; }, "itself")
        .def("__next__", &RecordStream::next, "the next record as a dict; raises StopIteration after the last");

    m.def("extract", &Extract, py::arg("path_or_bytes"), py::arg("type") = "auto", py::arg("charset") = py::none(),
          py::arg("max_size") = 0, py::arg("timeout") = 0.0, py::arg("depth") = 2,
          "Reads one file (a path: str, bytes or os.PathLike) or bytes and returns a Document; a mailbox gives a "
          "Document whose messages are its messages.\n\n"
          "type is a type's id (an int such as 4004, or a str) or its name in any case (\"ANSI 8 bit\"), or "
          "\"auto\", as vstext's --type; charset a single-byte character set (any ICU name, such as "
          "\"ISO-8859-7\"), as its --charset.  max_size: bytes read at most (0: all); timeout: seconds (0: "
          "none); depth: levels of text attachments read as documents.\n\n"
          "A folder is not read: it raises IsADirectoryError (iter_extract walks folders).  Raises ExtractError "
          "naming the file and the cause, also a FileNotFoundError, PermissionError, ... when the system is the "
          "cause; ValueError for a path with a NUL byte; TypeError for a type that is no int or str.");
    m.def(
        "iter_extract",
        [](py::object paths, std::optional<unsigned> jobs, py::object type, std::optional<std::string> charSet,
           uint64_t maxSize, double timeout, unsigned depth, bool follow, py::object textDir, py::object attachments) {
            std::vector<std::string> list;
            bool one = py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) ||
                       py::hasattr(paths, "__fspath__");
            if (one) list.push_back(PathArgument(paths));
            else
                for (py::handle p : paths) list.push_back(PathArgument(p));
            auto folder = [](py::handle path) {
                return path.is_none() ? std::nullopt : std::optional<std::string>(PathArgument(path));
            };
            auto settings = MakeSettings(type, charSet, maxSize, timeout, depth, folder(textDir), folder(attachments));
            return std::make_unique<RecordStream>(std::move(list), jobs.value_or(0), std::move(settings), follow);
        },
        py::arg("paths"), py::arg("jobs") = py::none(), py::arg("type") = "auto", py::arg("charset") = py::none(),
        py::arg("max_size") = 0, py::arg("timeout") = 0.0, py::arg("depth") = 2, py::arg("follow") = false,
        py::arg("text_dir") = py::none(), py::arg("attachments") = py::none(),
        "Reads files and folders (a path or an iterable of them; folders are walked, entries in name order) on "
        "jobs threads (default: all cores) and yields the records vstext extract writes, as dicts, in the order "
        "of the input.  A file that cannot be read is a record with an \"error\"; the other arguments are "
        "extract's and vstext extract's (follow: --follow, text_dir: --text-dir, attachments: --attachments).");
}
