// Stand-in internals (not a system header): where the preference files live
// and a fault hook that lets tests see a write fail half-way.
#pragma once

#include <string>

namespace MacStandIn {

// The user's Preferences folder of the Folder Manager (created when missing).
std::string PreferencesFolder();
std::string PreferencesFile(const std::string& applicationID);

// After this many bytes the next preference file write fails as a full disk
// would (-1: never). Reset after it fired once.
void SetPreferencesWriteFault(long bytes);

// Forgets every loaded domain (the next access reads the files again), as a
// new process would.
void ForgetLoadedPreferences();

// Writes bytes to path through a temporary file in the same folder and a
// rename, so that the old file stays whole until the new one is complete;
// the temporary file is synced before the rename and the folder after it.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// Every sync of a preference write goes through this hook (fsync when null):
// the temporary file's descriptor, then the folder's. A result other than 0
// fails the write. Tests see the calls.
void SetPreferencesSyncHook(int (*hook)(int descriptor));

} // namespace MacStandIn
