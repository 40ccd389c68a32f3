// The physics kit's messages: reports, warnings, asserts and errors, each with
// an id that can be switched off, and the process-wide handler that gets them.
#pragma once

#include "hkMemory.h"

#include <mutex>
#include <set>

class hkError : public hkReferencedObject {
public:
    enum Message : int { MESSAGE_REPORT = 0, MESSAGE_WARNING = 1, MESSAGE_ASSERT = 2, MESSAGE_ERROR = 3 };

    // Handles one message; a true answer asks the kit to stop at it (asserts and errors only).
    virtual int message(Message kind, int id, const char* description, const char* file, int line) = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) = 0;
    virtual void enableAll() = 0;
    virtual void sectionBegin(int id, const char* sectionName) = 0;  // messages of id -1 inside take the section's id
    virtual void sectionEnd() = 0;

    static hkError& getInstance();            // a default handler when none was set
    static void replaceInstance(hkError* e);  // takes e's reference, drops the old handler's
    // Hands a message to the process-wide handler.
    static int raise(Message kind, int id, const char* description, const char* file, int line);
};

// Formats each enabled message and hands it to the report function, if any.
class hkDefaultError : public hkError {
public:
    explicit hkDefaultError(hkErrorReportFunction report = nullptr, void* reportObject = nullptr)
        : m_report(report), m_reportObject(reportObject) {}

    int message(Message kind, int id, const char* description, const char* file, int line) override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) override;
    void enableAll() override;
    void sectionBegin(int id, const char* sectionName) override;
    void sectionEnd() override;

protected:
    int currentSectionId();  // the innermost open section's id, -1 when none is open

    hkErrorReportFunction m_report;
    void* m_reportObject;
    std::mutex m_lock;
    std::set<int> m_disabledIds;
    hkArray<int> m_sectionIds;
};

// Captures and prints call stacks.
class hkStackTracer {
public:
    using printFunc = void (*)(const char* line, void* context);
    int getStackTrace(hkUlong* trace, int maxTraceLength);  // frames captured
    void dumpStackTrace(const hkUlong* trace, int numFrames, printFunc print, void* context);
};

// Each thread's timer record stream; the kit writes nothing into it here.
class hkMonitorStream {
public:
    static hkMonitorStream& getInstance();  // the calling thread's
    void resize(int bytes);
    void reset() { m_end = m_start; }
    char* getStart() { return m_start; }
    char* getEnd() { return m_end; }
    char* getCapacityEnd() { return m_start + m_buffer.size(); }
    bool isBufferAllocated() const { return !m_buffer.empty(); }

private:
    std::vector<char> m_buffer;
    char* m_start = nullptr;
    char* m_end = nullptr;
};
