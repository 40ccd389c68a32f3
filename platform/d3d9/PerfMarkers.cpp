// D3DPERF event markers, sent to GL profilers as comments.
#include "platform/d3d9/d3d9.h"

#include <OpenGL/OpenGL.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Names of the open events, innermost last, and how many there are. Both change only under the
// mutex.
struct Markers {
    std::mutex mutex;
    std::vector<std::string> names;
    int depth = 0;
};

Markers& TheMarkers()
{
    static Markers markers;
    return markers;
}

// Only the low byte of each wide character is kept.
std::string Narrow(LPCWSTR name)
{
    std::string text;
    for (; name && *name; ++name)
        text.push_back(static_cast<char>(*name & 0xFF));
    return text;
}

void Comment(const std::string& text) { CGLSetGlobalOption(kCGLGOComment, reinterpret_cast<const GLint_CGL*>(text.c_str())); }

} // namespace

int D3DPERF_BeginEvent(D3DCOLOR, LPCWSTR name)
{
    Markers& m = TheMarkers();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.names.push_back(Narrow(name));
    Comment("BEGIN: " + m.names.back());
    // The level before the increment is returned: 0 for an outermost event, 1 for one nested in
    // it.
    return m.depth++;
}

int D3DPERF_EndEvent()
{
    Markers& m = TheMarkers();
    std::lock_guard<std::mutex> lock(m.mutex);
    // An end without a begin returns -1 and sends no comment.
    if (m.depth <= 0 || m.names.empty()) {
        m.depth = 0;
        return -1;
    }
    // The comment is sent before the pop, while the name still exists. The return value is the
    // level just closed, matching its begin.
    Comment("END: " + m.names.back());
    m.names.pop_back();
    return --m.depth;
}

void D3DPERF_SetMarker(D3DCOLOR, LPCWSTR name)
{
    Markers& m = TheMarkers();
    std::lock_guard<std::mutex> lock(m.mutex);
    Comment("MARK: " + Narrow(name));
}
