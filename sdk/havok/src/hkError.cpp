// The kit's message handling, stack traces (glibc's backtrace) and timer
// streams, in plain C++.
#include "hkError.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::mutex g_instanceLock;
hkError* g_instance = nullptr;

} // namespace

hkError& hkError::getInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new hkDefaultError();
    return *g_instance;
}

void hkError::replaceInstance(hkError* e)
{
    // The caller's reference to e passes to g_instance, as none is added here. The old handler is
    // released after the lock is dropped, because its destructor could raise a message and would
    // then lock g_instanceLock again. After a null e, the next getInstance creates a default
    // handler.
    hkError* old;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        old = g_instance;
        g_instance = e;
    }
    if (old)
        old->removeReference();
}

int hkError::raise(Message kind, int id, const char* description, const char* file, int line)
{
    hkError& e = getInstance();
    // The extra reference keeps the handler alive if it is replaced while message runs.
    e.addReference();
    const int result = e.message(kind, id, description, file, line);
    e.removeReference();
    return result;
}

// Reads m_sectionIds without locking, so the caller must hold m_lock, as message does.
int hkDefaultError::currentSectionId()
{
    return m_sectionIds.isEmpty() ? -1 : m_sectionIds.back();
}

int hkDefaultError::message(Message kind, int id, const char* description, const char* file, int line)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An id of -1 stands for the innermost open section; with none open it stays -1.
        if (id == -1)
            id = currentSectionId();
        // A disabled id returns 0 even for an assert or an error.
        if (m_disabledIds.count(id))
            return 0;
    }
    // The lock is released by now, so the report function may call setEnabled or raise another
    // message.
    if (m_report) {
        static const char* const kinds[] = {"Report", "Warning", "Assert", "Error"};
        char text[512];
        std::snprintf(text, sizeof text, "%s(%d): [0x%x] %s : '%s'", file ? file : "", line, static_cast<unsigned>(id),
                      kind >= MESSAGE_REPORT && kind <= MESSAGE_ERROR ? kinds[kind] : "", description ? description : "");
        m_report(text, m_reportObject);
    }
    return kind == MESSAGE_ASSERT || kind == MESSAGE_ERROR;
}

void hkDefaultError::setEnabled(int id, bool enabled)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (enabled)
        m_disabledIds.erase(id);
    else
        m_disabledIds.insert(id);
}

bool hkDefaultError::isEnabled(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_disabledIds.count(id) == 0;
}

void hkDefaultError::enableAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_disabledIds.clear();
}

void hkDefaultError::sectionBegin(int id, const char*)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sectionIds.pushBack(id);
}

void hkDefaultError::sectionEnd()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An end without a matching begin is ignored.
    if (!m_sectionIds.isEmpty())
        m_sectionIds.setSize(m_sectionIds.getSize() - 1);
}

int hkStackTracer::getStackTrace(hkUlong* trace, int maxTraceLength)
{
    if (!trace || maxTraceLength <= 0)
        return 0;
    std::vector<void*> frames(static_cast<size_t>(maxTraceLength));
    const int n = backtrace(frames.data(), maxTraceLength);
    for (int i = 0; i < n; ++i)
        trace[i] = reinterpret_cast<hkUlong>(frames[static_cast<size_t>(i)]);
    return n;
}

void hkStackTracer::dumpStackTrace(const hkUlong* trace, int numFrames, printFunc print, void* context)
{
    if (!trace || numFrames <= 0 || !print)
        return;
    std::vector<void*> frames(static_cast<size_t>(numFrames));
    for (int i = 0; i < numFrames; ++i)
        frames[static_cast<size_t>(i)] = reinterpret_cast<void*>(trace[i]);
    // The names come back as one malloc block, strings included, so a single free releases them.
    // On failure the result is null and each frame prints as "?".
    char** names = backtrace_symbols(frames.data(), numFrames);
    for (int i = 0; i < numFrames; ++i) {
        char line[512];
        std::snprintf(line, sizeof line, "%s\n", names ? names[i] : "?");
        print(line, context);
    }
    std::free(names);
}

hkMonitorStream& hkMonitorStream::getInstance()
{
    thread_local hkMonitorStream stream;
    return stream;
}

void hkMonitorStream::resize(int bytes)
{
    // The old contents are dropped and the buffer may move, so both pointers are set again. A
    // negative size counts as 0.
    m_buffer.assign(static_cast<size_t>(bytes > 0 ? bytes : 0), 0);
    m_start = m_buffer.data();
    m_end = m_start;
}
