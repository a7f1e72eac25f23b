/*
 * library.cpp - FilterLibrary: finding, opening and binding libvs_text.so.
 *
 * Owns the two dlopen handles (the utility library, when preloaded, and the
 * filter) and the typed routine table; closes both when destroyed.
 */
#include "vs_text/hostkit/library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#ifndef VS_TEXT_INSTALL_LIBDIR
#define VS_TEXT_INSTALL_LIBDIR "/usr/local/lib"
#endif
#ifndef VS_TEXT_RELATIVE_LIBDIR
// Must be a string literal, because SearchFolders joins it to "/../" at compile time.
#define VS_TEXT_RELATIVE_LIBDIR "lib"
#endif

namespace vs_text::hostkit {

namespace {

// A path that cannot be examined counts as no directory, so LibraryFileFrom keeps a mistyped
// setting as it stands and Load reports it.
bool IsDirectory(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

// "/opt/x/a.so" gives "/opt/x", "/a.so" gives "/" and a bare "a.so" gives ".", so the result can
// always be followed by a slash and a file name.
std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return FolderOf(std::string(buffer, static_cast<size_t>(n)));
}

// The folder the host kit itself was loaded from: where it is installed,
// the filter is installed beside it, whatever prefix the tree was put in.
std::string KitFolder() {
    Dl_info info{};
    // dladdr finds the loaded object that holds this very function. The name it gives may be
    // relative or a symbolic link, so realpath resolves it before the folder is taken.
    if (::dladdr(reinterpret_cast<const void *>(&KitFolder), &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (!::realpath(info.dli_fname, resolved)) return {};
    return FolderOf(resolved);
}

// A setting names the library file itself or the folder that holds it.
std::string LibraryFileFrom(const std::string &setting) {
    return IsDirectory(setting) ? setting + "/" + FilterLibrary::kFileName : setting;
}

// An explicit path wins over the environment variable, and that over the search. The first two are
// returned without a check that the file exists: a wrong setting then fails in Load instead of
// falling back to another copy.
std::string FindLibrary(const LibraryOptions &options) {
    if (!options.path.empty()) return LibraryFileFrom(options.path);
    const char *env = options.useEnvironment ? std::getenv(FilterLibrary::kEnvironmentVariable) : nullptr;
    if (env && *env) return LibraryFileFrom(env);
    std::string looked;
    for (const std::string &folder : FilterLibrary::SearchFolders()) {
        std::string candidate = folder + "/" + FilterLibrary::kFileName;
        if (Exists(candidate)) return candidate;
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    throw LibraryError(std::string("cannot find the filter library ") + FilterLibrary::kFileName +
                       " (looked in " + looked + "; set " + FilterLibrary::kEnvironmentVariable +
                       " to its path)");
}

std::string DlError() {
    // dlerror clears its message when read, so this must be called once, straight after the call
    // that failed.
    const char *text = ::dlerror();
    return text ? text : "unknown error";
}

template <typename Fn>
Fn Slot(const VwRoutine *table, int slot) {
    // The cast is unchecked: Fn has to be the type of the routine the library puts in that slot.
    return reinterpret_cast<Fn>(table[slot]);
}

}  // namespace

// The order is the priority, as FindLibrary takes the first folder that has the file. A program in
// /opt/x/bin with the relative folder "lib" also looks in /opt/x/bin/../lib. Folders that cannot
// be determined are left out.
std::vector<std::string> FilterLibrary::SearchFolders() {
    std::vector<std::string> folders;
    std::string program = ProgramFolder();
    if (!program.empty()) folders.push_back(program);
    std::string kit = KitFolder();
    if (!kit.empty() && kit != program) folders.push_back(kit);  // an installed tree, wherever it was put
    if (!program.empty()) folders.push_back(program + "/../" VS_TEXT_RELATIVE_LIBDIR);
    folders.emplace_back(VS_TEXT_INSTALL_LIBDIR);
    return folders;
}

std::unique_ptr<FilterLibrary> FilterLibrary::Load(const LibraryOptions &options) {
    // Owned from the start, so a throw from any later step runs the destructor and closes what was
    // opened.
    std::unique_ptr<FilterLibrary> lib(new FilterLibrary());
    lib->path_ = FindLibrary(options);
    if (!Exists(lib->path_))
        throw LibraryError("cannot load the filter library '" + lib->path_ + "': " + std::strerror(errno));
    std::string utility = FolderOf(lib->path_) + "/" + kUtilityFileName;
    // Opened before the filter, so that a dependency of the filter on this soname is met by the
    // copy beside it. A failure here is not reported: utility_ stays null and the filter's own
    // dlopen decides.
    if (Exists(utility)) lib->utility_ = ::dlopen(utility.c_str(), RTLD_NOW | RTLD_LOCAL);
    lib->handle_ = ::dlopen(lib->path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle_) throw LibraryError("cannot load the filter library '" + lib->path_ + "': " + DlError());
    lib->bind();
    return lib;
}

FilterLibrary::~FilterLibrary() {
    // Closed in the reverse order of opening. The routines and the type table point into the
    // filter, so nothing obtained from them may be used after this.
    if (handle_) ::dlclose(handle_);
    if (utility_) ::dlclose(utility_);
}

// Runs once the filter is open, and throws at the first required piece that is absent, so a
// library that Load returns has its required entries bound.
void FilterLibrary::bind() {
    auto need = [this](const char *name) {
        void *symbol = ::dlsym(handle_, name);
        if (!symbol) throw LibraryError("the filter library '" + path_ + "' has no '" + name + "'");
        return symbol;
    };
    auto getRoutines = reinterpret_cast<void (*)(VwRoutine *, uint32_t)>(need("VwGetRtns"));
    fileTypes_ = static_cast<const FileTypeRecord *>(need("VwGenOverlayId"));
    genInit_ = static_cast<const uint8_t *>(need("GenInit"));
    // Optional, unlike the names above: null is kept, and charSetOf then answers nullopt.
    charSetFromFileId_ = reinterpret_cast<uint32_t (*)(int32_t)>(::dlsym(handle_, "UTCharSetFromFileID"));

    // Zeroed first, so that a slot the library does not fill shows up as null in the check below.
    VwRoutine table[VW_ROUTINE_TABLE_SLOTS] = {};
    getRoutines(table, kInterfaceVersion);
    for (int slot = VW_SLOT_STREAM_OPEN; slot <= VW_SLOT_STREAM_CLOSE; ++slot)
        if (!table[slot])
            throw LibraryError("the filter library '" + path_ + "' left routine slot " +
                               std::to_string(slot) + " empty");
    // Filled by position, so this order must match the order of the members in the routine table's
    // type.
    routines_ = {Slot<VwStreamOpenFn>(table, VW_SLOT_STREAM_OPEN),
                 Slot<VwStreamSectionFn>(table, VW_SLOT_STREAM_SECTION),
                 Slot<VwStreamReadFn>(table, VW_SLOT_STREAM_READ),
                 Slot<VwStreamTellFn>(table, VW_SLOT_STREAM_TELL),
                 Slot<VwStreamSeekFn>(table, VW_SLOT_STREAM_SEEK),
                 Slot<VwGetInfoFn>(table, VW_SLOT_GET_INFO),
                 Slot<VwGetDataFn>(table, VW_SLOT_GET_DATA),
                 Slot<VwSetDataFn>(table, VW_SLOT_SET_DATA),
                 Slot<VwLocalUpFn>(table, VW_SLOT_LOCAL_UP),
                 Slot<VwLocalDownFn>(table, VW_SLOT_LOCAL_DOWN),
                 Slot<VwAllocProcFn>(table, VW_SLOT_ALLOC_PROC),
                 Slot<VwFreeProcFn>(table, VW_SLOT_FREE_PROC),
                 Slot<VwSetUserFn>(table, VW_SLOT_SET_USER),
                 Slot<VwSetSoRtnFn>(table, VW_SLOT_SET_SO_RTN),
                 Slot<VwStreamCloseFn>(table, VW_SLOT_STREAM_CLOSE),
                 Slot<VwDoSpecialFn>(table, VW_SLOT_DO_SPECIAL)};

    unsigned char answer[VW_INFO_BUFFER_SIZE] = {};
    if (routines_.getInfo(answer, VW_INFO_SAVE_SIZE, 0) != 1)
        throw LibraryError("the filter library '" + path_ + "' does not tell its save-area size");
    // Copied out bytewise, since the byte buffer need not be aligned for the integer.
    std::memcpy(&saveAreaSize_, answer, sizeof saveAreaSize_);
}

std::string FilterLibrary::typeName(int fileId) const {
    // Only the low 16 bits of fileId are compared, and the first matching record wins. The name
    // may fill its whole field without a terminating zero, so its length is bounded by the field's
    // size.
    for (const FileTypeRecord &t : fileTypes())
        if (t.fileId == static_cast<uint16_t>(fileId)) return std::string(t.name, ::strnlen(t.name, sizeof t.name));
    return {};
}

std::optional<uint32_t> FilterLibrary::charSetOf(int fileId) const {
    if (!charSetFromFileId_) return std::nullopt;
    return charSetFromFileId_(fileId);
}

}  // namespace vs_text::hostkit
