/*
 * library.h - loading the filter library as a host does.
 *
 * The filter is found at the path a setting gives, else at the path in the
 * environment variable VS_TEXT_LIBRARY, else beside the running program, else
 * beside the host kit library itself (an installed tree wherever it was put:
 * the kit and the filter are installed in one folder), else in the library
 * folder next to the program's (bin/../lib), else in the library folder it
 * was installed to.  It is opened with dlopen;
 * VwGetRtns fills the routine table, and the exported tables VwGenOverlayId
 * and GenInit are looked up by name.  A missing library or name is a
 * LibraryError whose message says which and where.
 *
 * The host's utility library libqz_ut, which the filter needs, is loaded
 * first from the filter's own folder when it is there, so an installed
 * filter works without the folder being on the loader's search path.
 */
#ifndef VS_TEXT_HOSTKIT_LIBRARY_H
#define VS_TEXT_HOSTKIT_LIBRARY_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LibraryOptions {
    std::string path;            // the library file or its folder; empty: search
    bool useEnvironment = true;  // honour VS_TEXT_LIBRARY when path is empty
};

// The entry points of the routine table, typed.  doSpecial is null when the
// filter cannot open embedded files.
struct FilterRoutines {
    VwStreamOpenFn streamOpen;
    VwStreamSectionFn streamSection;
    VwStreamReadFn streamRead;
    VwStreamTellFn streamTell;
    VwStreamSeekFn streamSeek;
    VwGetInfoFn getInfo;
    VwGetDataFn getData;
    VwSetDataFn setData;
    VwLocalUpFn localUp;
    VwLocalDownFn localDown;
    VwAllocProcFn allocProc;
    VwFreeProcFn freeProc;
    VwSetUserFn setUser;
    VwSetSoRtnFn setSoRtn;
    VwStreamCloseFn streamClose;
    VwDoSpecialFn doSpecial;
};

class FilterLibrary {
public:
    static constexpr const char *kFileName = "libvs_text.so";
    static constexpr const char *kUtilityFileName = "libqz_ut.so.1";
    static constexpr const char *kEnvironmentVariable = "VS_TEXT_LIBRARY";
    static constexpr uint32_t kInterfaceVersion = VW_VERSION_32_SLOTS;

    // Throws LibraryError.
    static std::unique_ptr<FilterLibrary> Load(const LibraryOptions &options = {});
    // Where Load looks, in order, when neither a setting nor the environment
    // names the library.
    static std::vector<std::string> SearchFolders();

    ~FilterLibrary();
    FilterLibrary(const FilterLibrary &) = delete;
    FilterLibrary &operator=(const FilterLibrary &) = delete;

    const std::string &path() const { return path_; }
    const FilterRoutines &routines() const { return routines_; }
    std::span<const FileTypeRecord> fileTypes() const { return {fileTypes_, VW_FILE_TYPE_COUNT}; }
    std::span<const uint8_t> genInit() const { return {genInit_, VW_GENINIT_SIZE}; }
    // The display name of a file type, or "" when the filter does not list it.
    std::string typeName(int fileId) const;
    // The character set the utility library gives a file type, when the
    // utility library could be reached.
    std::optional<uint32_t> charSetOf(int fileId) const;
    // The size of the save area (VwGetInfo id 1).
    uint16_t saveAreaSize() const { return saveAreaSize_; }

private:
    FilterLibrary() = default;
    void bind();

    std::string path_;
    void *utility_ = nullptr;
    void *handle_ = nullptr;
    FilterRoutines routines_{};
    const FileTypeRecord *fileTypes_ = nullptr;
    const uint8_t *genInit_ = nullptr;
    uint32_t (*charSetFromFileId_)(int32_t) = nullptr;
    uint16_t saveAreaSize_ = 0;
};

}  // namespace vs_text::hostkit

#endif
