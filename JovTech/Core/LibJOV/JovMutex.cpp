#include "JovTech/Core/LibJOV/JovMutex.h"

void jov_mutex_init(jov_mutex_t*) {}
void jov_mutex_destroy(jov_mutex_t*) {}
void jov_mutex_lock(jov_mutex_t* m) { m->section.lock(); }
bool jov_mutex_trylock(jov_mutex_t* m) { return m->section.try_lock(); }
void jov_mutex_unlock(jov_mutex_t* m) { m->section.unlock(); }
