/*
 * library_on_demand.h - a shared library opened when one of its functions
 * is first wanted, once per process.  Private to the host kit.
 *
 * The kit calls a few functions of GMime, uchardet and ICU's charset
 * detector, which most runs never reach (a plain text file needs none of
 * them); dependencies_on_demand.cpp binds them through this class instead of
 * the loader, so a run that does not need them does not load them.
 */
#ifndef VS_TEXT_HOSTKIT_LIBRARY_ON_DEMAND_H
#define VS_TEXT_HOSTKIT_LIBRARY_ON_DEMAND_H

#include <mutex>
#include <string>

namespace vs_text::hostkit::detail {

class LibraryOnDemand {
public:
    // soname: the name the loader knows the library by ("libuchardet.so.0");
    // it must outlive the object.
    explicit LibraryOnDemand(const char *soname) : soname_(soname) {}
    LibraryOnDemand(const LibraryOnDemand &) = delete;
    LibraryOnDemand &operator=(const LibraryOnDemand &) = delete;

    // The address of the function or object name in the library or in a
    // library it depends on, opening the library on the first call (any
    // thread; the library stays loaded for the life of the process).  Throws
    // LibraryError with what Failure gives when it is not there.
    void *Symbol(const char *name);
    // The same, null when it is not there; for a caller inside a read, where
    // nothing may throw.
    void *Find(const char *name) noexcept;
    // Why name cannot be found: the library and the loader's reason when it
    // cannot be opened, else that it lacks the name.
    std::string Failure(const char *name);

private:
    void open() noexcept;

    const char *soname_;
    std::once_flag opened_;
    void *handle_ = nullptr;  // null when the open failed
    std::string openError_;   // the loader's reason, when it failed
};

// Where a function called inside a read could not be found (its library
// missing), so that the reader reports it once the read is over: Note keeps
// the first failure of the calling thread, Take returns it ("" for none) and
// forgets it.
void NoteMissingFunction(std::string failure) noexcept;
std::string TakeMissingFunction() noexcept;

}  // namespace vs_text::hostkit::detail

#endif
