// SPDX-License-Identifier: GPL-3.0-or-later
// A shared library opened at run time (dlopen), kept for the life of the process as a linked
// one would be, and its functions looked up by name.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

class RuntimeLibrary {
public:
    explicit RuntimeLibrary(const char* soname) : soname_(soname) {
        handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* why = dlerror();
            error_ = why ? why : std::string("cannot load ") + soname;
        }
    }

    // Sets `function` to the library's `name`; a missing one is remembered for complete().
    template <typename F> void bind(F& function, const char* name) {
        function = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
        if (function == nullptr && error_.empty())
            error_ = std::string(soname_) + " has no " + name;
    }

    // True when the library opened and every function bound; else false with `error`.
    bool complete(std::string& error) const {
        error = error_;
        return error_.empty();
    }

private:
    const char* soname_;
    void* handle_ = nullptr;
    std::string error_;
};

// A library loaded once for the life of the process, from any thread: the first load() opens it
// and binds its functions with `bindAll(RuntimeLibrary&)`; every call gives that first answer.
class RuntimeLibraryOnce {
public:
    constexpr explicit RuntimeLibraryOnce(const char* soname) : soname_(soname) {}

    template <typename BindAll> bool load(BindAll bindAll, std::string& error) {
        std::call_once(once_, [&] {
            RuntimeLibrary lib(soname_);
            bindAll(lib);
            loaded_ = lib.complete(error_);
        });
        if (!loaded_) error = error_;
        return loaded_;
    }

private:
    const char* soname_;
    std::once_flag once_;
    bool loaded_ = false;
    std::string error_;
};
