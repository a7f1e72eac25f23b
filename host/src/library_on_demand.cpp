/*
 * library_on_demand.cpp - LibraryOnDemand: dlopen on first use, dlsym after.
 *
 * The open happens once under std::call_once; its outcome (a handle, or the
 * loader's reason for failing) is kept and answers every later call, so a
 * missing library is reported the same way each time and never retried.
 */
#include "library_on_demand.h"

#include <dlfcn.h>

#include "vs_text/hostkit/library.h"

namespace vs_text::hostkit::detail {

void *LibraryOnDemand::Symbol(const char *name) {
    std::call_once(opened_, [this] {
        // RTLD_LOCAL: its names serve only the lookups below, never the
        // process's other libraries.
        handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char *reason = ::dlerror();
            openError_ = reason ? reason : "unknown error";
        }
    });
    if (!handle_) throw LibraryError(std::string("cannot load ") + soname_ + ": " + openError_);
    ::dlerror();
    void *address = ::dlsym(handle_, name);
    if (!address) throw LibraryError(std::string(soname_) + " has no function " + name);
    return address;
}

}  // namespace vs_text::hostkit::detail
