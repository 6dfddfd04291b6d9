/*
 * Fills one table of Cairo and Pango function pointers by name at run time. The outcome of the
 * single load attempt stays in library and failure, so later calls return the same table or throw
 * the same reason without trying again.
 */
#include "plot/CairoLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

namespace muravel::plot {

namespace {

constexpr const char* kLibrary = "libpangocairo-1.0.so.0";

CairoLibrary library;
std::string failure;

// Reports through failure instead of throwing: an exception would leave the once_flag unset, and
// the next call would load again.
void load() {
    // Kept for the rest of the run: GLib's types stay registered.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        failure = reason ? reason : std::string(kLibrary) + " cannot be loaded";
        return;
    }
    // dlsym looks in the library and in the libraries it needs.
#define MURAVEL_CAIRO_FIND(name)                                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                    \
    if (!library.name) {                                                                                              \
        failure = std::string(kLibrary) + " and the libraries it needs have no " #name;                              \
        return;                                                                                                       \
    }
    // Expands to one lookup per listed function. The first one missing ends load with the later
    // pointers still null, which is why cairoLibrary tests failure before handing out the table.
    MURAVEL_CAIRO_FUNCTIONS(MURAVEL_CAIRO_FIND)
#undef MURAVEL_CAIRO_FIND
}

} // namespace

const CairoLibrary& cairoLibrary() {
    static std::once_flag once;
    std::call_once(once, load);
    if (!failure.empty()) throw std::runtime_error("cannot draw pictures without Cairo and Pango: " + failure);
    return library;
}

} // namespace muravel::plot
