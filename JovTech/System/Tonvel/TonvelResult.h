// The audio library's result codes, its error record and policy, and the one
// interface lock every public audio operation holds for its whole run.
#pragma once

#include "JovTech/Core/LibJOV/JovMutex.h"

#include <cstdint>

namespace Tonvel {

using Result = int32_t;  // 0 success, else one of the codes below

enum ResultCode : Result {
    kOk = 0,
    kErrNullArgument = 1,        // a required argument or output is null, or a required name empty
    kErrOutOfRange = 2,
    kErrNotSupported = 3,
    kErrOutOfMemory = 6,
    kErrEngineCreation = 13,     // the audio engine or the timer thread could not be made
    kErrFileOpen = 15,
    kErrShortRead = 16,
    kErrInvalidCue = 41,
    kErrNoFreeCue = 42,
    kErrNothingToPlay = 43,      // a sequence without children, or a random switch without a pick
    kErrCueDefNotFound = 45,
    kErrNoSoundBuffer = 47,
    kErrNoRootNode = 51,
    kErrCueSourceNesting = 53,
    kErrTreeTooDeep = 54,
    kErrNoSignalSource = 55,
    kErrNoSelectedChild = 57,
    kErrWaveNotInBank = 58,
    kErrBankLoad = 60,           // bank files missing, or no bank loaded
    kErrBankFormat = 61,         // a bank of another version, or an entry outside its files
    kErrBankStamps = 62,         // a streamed bank's two files carry different stamps
    kErrStreamingDisabled = 64,
    kErrBankPool = 65,           // the bank pool cannot hold a bank's tables or data
    kErrNoMixNode = 66,
    kErrNoSubmix = 67,
    kErrVoiceStart = 73,
    kErrVoiceStop = 74,
    kErrSubmit = 76,
    kErrSubmitOutOfMemory = 78,
    kErrMixTreeTooDeep = 70,     // a node more than 7 links below the master, or a cycle
    kErrMixOutputNoVoice = 71,   // an output of a mix node has no voice to send to
    kErrMixVoiceCreation = 75,   // a mix node's submix voice could not be made
    kErrRouteMatrix = 79,        // a send's output matrix could not be set
    kErrPresetNotFound = 84,
    kErrEffectParameters = 93,   // a ducking effect found no voice, or the voice refused its block
};

// What a reported failure does beside being recorded.
enum ErrorPolicy : int32_t {
    kPolicyContinue = 0,
    kPolicyAssertOnError = 1,    // recorded as continue is: the program reads no assertion here
    kPolicyThrow = 2,
};

// Records the code and the operation's name (first 260 characters); under
// the throwing policy throws std::exception afterwards.
void ReportError(Result code, const char* operation);
// Reports "<operation>:(<detail>)\n" as the name, cut to the record's buffer.
void ReportErrorText(Result code, const char* operation, const char* detail);

Result GetLastErrorCode();
const char* GetLastErrorOperation();   // "" before any report
void ClearLastError();
void SetErrorPolicy(int32_t policy);   // takes no lock
int32_t GetErrorPolicy();

// The interface lock: re-entrant, made on first use, kept to process exit.
jov_mutex_t& InterfaceLock();

// Holds the interface lock for its scope (an exception thrown under the
// throwing policy leaves the lock through it).
class AudioLock {
public:
    AudioLock() { jov_mutex_lock(&InterfaceLock()); }
    ~AudioLock() { jov_mutex_unlock(&InterfaceLock()); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

} // namespace Tonvel
