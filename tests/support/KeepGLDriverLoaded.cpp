// Linked into test programs that draw with OpenGL. Mesa unloads its driver
// when the last context goes away, before LeakSanitizer runs; the driver's
// one-time globals then show up as leaks from an unnamed module. Loading the
// driver once more with RTLD_NODELETE keeps it mapped, so its frames have a
// name and lsan.supp can match them.
#include <dlfcn.h>

namespace {

struct KeepGLDriverLoaded {
    KeepGLDriverLoaded()
    {
        static const char* const kDrivers[] = {
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
        };
        for (const char* path : kDrivers)
            dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
};

const KeepGLDriverLoaded keepLoaded;

} // namespace
