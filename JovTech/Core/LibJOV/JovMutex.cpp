#include "JovTech/Core/LibJOV/JovMutex.h"

void jov_mutex_init(jov_mutex_t* m) { InitializeCriticalSection(m); }
void jov_mutex_destroy(jov_mutex_t* m) { DeleteCriticalSection(m); }
void jov_mutex_lock(jov_mutex_t* m) { EnterCriticalSection(m); }
bool jov_mutex_trylock(jov_mutex_t* m) { return TryEnterCriticalSection(m) != FALSE; }
void jov_mutex_unlock(jov_mutex_t* m) { LeaveCriticalSection(m); }
