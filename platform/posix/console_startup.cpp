// The program's standard output shows the engine's CP932 text in the terminal's character
// set from before main on, and freopen on it keeps converting. A library of its own, linked
// only into programs that link the `vomur` target (which asks for this object by its symbol);
// test programs keep the C library's own standard output and freopen.
// This file defines freopen and freopen64 both: the headers must not rename the one to the other.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

#include "platform/console_text.h"

extern "C" {
extern const int vomur_console_standard_output;
const int vomur_console_standard_output = InstallConsoleStandardOutput() ? 1 : 0;
}

namespace {

using ReopenFunction = std::FILE* (*)(const char*, const char*, std::FILE*);

// The definition the program would have had without this one: the C library's, or the
// sanitizers' wrapper of it, which calls the C library's. A statically linked program has
// none (freopen on another stream then fails); standard output is reopened without it.
std::FILE* ReopenWithNext(const char* name, const char* path, const char* mode, std::FILE* stream) {
    const auto next = reinterpret_cast<ReopenFunction>(dlsym(RTLD_NEXT, name));
    if (next == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    return next(path, mode, stream);
}

}  // namespace

// The C library's freopen cannot reopen a stream of functions (it crashes on one): the
// converting standard output is reopened by its own code, every other stream as before.
extern "C" std::FILE* freopen(const char* path, const char* mode, std::FILE* stream) {
    if (IsConsoleStandardOutput(stream)) return ReopenConsoleStandardOutput(path, mode);
    return ReopenWithNext("freopen", path, mode, stream);
}

// The name a program built with 64-bit file offsets calls.
extern "C" std::FILE* freopen64(const char* path, const char* mode, std::FILE* stream) {
    if (IsConsoleStandardOutput(stream)) return ReopenConsoleStandardOutput(path, mode);
    return ReopenWithNext("freopen64", path, mode, stream);
}
