# Settings applied to the unpacked luaconf.h. Each line changes one value.
# Numbers are single-precision floats, converted to integers by plain casts
# (no LUA_NUMBER_DOUBLE, so the double-only conversion tricks are off).
s/^#define LUA_NUMBER_DOUBLE$/\/* LUA_NUMBER_DOUBLE off: numbers are float *\//
s/^#define LUA_NUMBER[[:space:]]*double$/#define LUA_NUMBER\tfloat/
s/^#define LUA_NUMBER_SCAN[[:space:]].*$/#define LUA_NUMBER_SCAN\t\t"%f"/
s/^#define LUA_NUMBER_FMT[[:space:]].*$/#define LUA_NUMBER_FMT\t\t"%.7g"/
# lua_checkstack refuses to grow a C function's stack past 2048 slots.
s/^#define LUAI_MAXCSTACK[[:space:]].*$/#define LUAI_MAXCSTACK\t2048/
# luaL_setn sizes read back through table.getn and luaL_getn.
s/^#undef LUA_COMPAT_GETN$/#define LUA_COMPAT_GETN/
