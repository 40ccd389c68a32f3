/*
 * Keeps one process-wide record of the last error, which each report overwrites, and a policy that
 * decides whether a report also throws. The text variant builds its message and goes through the
 * plain one, so both obey the policy.
 */
#include "JovTech/System/Tonvel/TonvelResult.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace Tonvel {

namespace {

constexpr size_t kOperationNameChars = 260;
constexpr size_t kMessageBytes = 1056;

struct ErrorRecord {
    Result code = kOk;
    char operation[kOperationNameChars + 1] = {};
};

ErrorRecord gErrorRecord;
int32_t gErrorPolicy = kPolicyContinue;

} // namespace

void ReportError(Result code, const char* operation)
{
    gErrorRecord.code = code;
    // Bounded, so a longer name is cut and the terminator below still fits; null records an empty
    // name.
    const size_t length = operation ? strnlen(operation, kOperationNameChars) : 0;
    std::memcpy(gErrorRecord.operation, operation ? operation : "", length);
    gErrorRecord.operation[length] = '\0';
    // Comes last, so a handler that catches the exception can already read the record.
    if (gErrorPolicy == kPolicyThrow)
        throw std::exception();
}

void ReportErrorText(Result code, const char* operation, const char* detail)
{
    char message[kMessageBytes];
    std::snprintf(message, sizeof message, "%s:(%s)\n", operation ? operation : "", detail ? detail : "");
    ReportError(code, message);
}

Result GetLastErrorCode() { return gErrorRecord.code; }
// Points into the record itself: the next report or clear changes the text under the caller.
const char* GetLastErrorOperation() { return gErrorRecord.operation; }
void ClearLastError() { gErrorRecord = ErrorRecord(); }
void SetErrorPolicy(int32_t policy) { gErrorPolicy = policy; }
int32_t GetErrorPolicy() { return gErrorPolicy; }

jov_mutex_t& InterfaceLock()
{
    // Made once under the language's guarded initialisation, never destroyed:
    // the timer thread may still reach for it while the process exits.
    static jov_mutex_t* lock = [] {
        auto* m = new jov_mutex_t;
        jov_mutex_init(m);
        return m;
    }();
    return *lock;
}

} // namespace Tonvel
