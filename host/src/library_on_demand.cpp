/*
 * library_on_demand.cpp - LibraryOnDemand: dlopen on first use, dlsym after.
 *
 * The open happens once under std::call_once; its outcome (a handle, or the
 * loader's reason for failing) is kept and answers every later call, so a
 * missing library is reported the same way each time and never retried.
 * The failures met inside reads wait for their reader in a string per
 * thread.
 */
#include "library_on_demand.h"

#include <dlfcn.h>

#include <utility>

#include "vs_text/hostkit/library.h"

namespace vs_text::hostkit::detail {

void LibraryOnDemand::open() noexcept {
    std::call_once(opened_, [this] {
        // RTLD_LOCAL: its names serve only the lookups below, never the
        // process's other libraries.
        handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char *reason = ::dlerror();
            try {
                openError_ = reason ? reason : "unknown error";
            } catch (...) {  // out of memory: the reason is lost, not the failure
            }
        }
    });
}

void *LibraryOnDemand::Find(const char *name) noexcept {
    open();
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

std::string LibraryOnDemand::Failure(const char *name) {
    open();
    if (!handle_) return std::string("cannot load ") + soname_ + ": " + openError_;
    return std::string(soname_) + " has no function " + name;
}

void *LibraryOnDemand::Symbol(const char *name) {
    void *address = Find(name);
    if (!address) throw LibraryError(Failure(name));
    return address;
}

namespace {
thread_local std::string missingFunction;
}

void NoteMissingFunction(std::string failure) noexcept {
    if (missingFunction.empty()) missingFunction = std::move(failure);
}

std::string TakeMissingFunction() noexcept { return std::exchange(missingFunction, std::string()); }

}  // namespace vs_text::hostkit::detail
