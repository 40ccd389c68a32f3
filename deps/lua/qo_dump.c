/*
 * Precompiled-chunk writer for the game's Lua build.
 *
 * Compiled into the Lua library in place of the stock chunk writer. The
 * format is the one the stock loader reads (header, then each function
 * with its code, constants, nested functions and debug data); what this
 * writer adds is the choice of stripping debug information and of writing
 * every multi-byte field in the opposite byte order, for chunks built on
 * one machine and loaded on a machine of the other endianness.
 *
 * Entry points:
 *   lua_dump(L, writer, data, strip, swap)  - public, declared by our lua.h
 *   luaU_dump(L, f, writer, data, strip)    - internal, used by the core
 */

#include <stddef.h>
#include <string.h>

/* The stock lua.h declares a three-argument lua_dump; keep it out of the way
 * so that this file can define the five-argument one. */
#define lua_dump luaI_dump_stock
#include "lua.h"
#include "lobject.h"
#include "lstate.h"
#include "lundump.h"
#undef lua_dump

typedef struct {
    lua_State* L;
    lua_Writer writer;
    void* data;
    int strip;
    int swap;
    int status;
} DumpState;

static void DumpBlock(const void* b, size_t size, DumpState* D)
{
    if (D->status == 0 && size > 0) {
        lua_unlock(D->L);
        D->status = (*D->writer)(D->L, b, size, D->data);
        lua_lock(D->L);
    }
}

/* Writes one scalar of the given size, byte-reversed when swapping. */
static void DumpScalar(const void* v, size_t size, DumpState* D)
{
    if (D->swap && size > 1) {
        unsigned char tmp[16];
        const unsigned char* src = (const unsigned char*)v;
        size_t i;
        for (i = 0; i < size; i++)
            tmp[i] = src[size - 1 - i];
        DumpBlock(tmp, size, D);
    } else {
        DumpBlock(v, size, D);
    }
}

static void DumpChar(int y, DumpState* D)
{
    char x = (char)y;
    DumpBlock(&x, 1, D);
}

static void DumpInt(int x, DumpState* D) { DumpScalar(&x, sizeof(x), D); }

static void DumpSize(size_t x, DumpState* D) { DumpScalar(&x, sizeof(x), D); }

static void DumpNumber(lua_Number x, DumpState* D) { DumpScalar(&x, sizeof(x), D); }

/* A string is its length including the terminating zero, then its bytes;
 * a missing string is length 0. */
static void DumpString(const TString* s, DumpState* D)
{
    if (s == NULL || getstr(s) == NULL) {
        DumpSize(0, D);
    } else {
        size_t size = s->tsv.len + 1;
        DumpSize(size, D);
        DumpBlock(getstr(s), size, D);
    }
}

static void DumpInstructions(const Proto* f, DumpState* D)
{
    int i;
    DumpInt(f->sizecode, D);
    if (!D->swap) {
        DumpBlock(f->code, sizeof(Instruction) * (size_t)f->sizecode, D);
        return;
    }
    for (i = 0; i < f->sizecode; i++)
        DumpScalar(&f->code[i], sizeof(Instruction), D);
}

static void DumpFunction(const Proto* f, const TString* parentSource, DumpState* D);

static void DumpConstants(const Proto* f, DumpState* D)
{
    int i;
    DumpInt(f->sizek, D);
    for (i = 0; i < f->sizek; i++) {
        const TValue* o = &f->k[i];
        DumpChar(ttype(o), D);
        switch (ttype(o)) {
        case LUA_TNIL: break;
        case LUA_TBOOLEAN: DumpChar(bvalue(o), D); break;
        case LUA_TNUMBER: DumpNumber(nvalue(o), D); break;
        case LUA_TSTRING: DumpString(rawtsvalue(o), D); break;
        default: D->status = LUA_ERRRUN; break; /* constants are never of other types */
        }
    }
    DumpInt(f->sizep, D);
    for (i = 0; i < f->sizep; i++)
        DumpFunction(f->p[i], f->source, D);
}

static void DumpDebug(const Proto* f, DumpState* D)
{
    int i;
    const int nLines = D->strip ? 0 : f->sizelineinfo;
    const int nLocals = D->strip ? 0 : f->sizelocvars;
    const int nUpvalues = D->strip ? 0 : f->sizeupvalues;

    DumpInt(nLines, D);
    for (i = 0; i < nLines; i++)
        DumpInt(f->lineinfo[i], D);
    DumpInt(nLocals, D);
    for (i = 0; i < nLocals; i++) {
        DumpString(f->locvars[i].varname, D);
        DumpInt(f->locvars[i].startpc, D);
        DumpInt(f->locvars[i].endpc, D);
    }
    DumpInt(nUpvalues, D);
    for (i = 0; i < nUpvalues; i++)
        DumpString(f->upvalues[i], D);
}

static void DumpFunction(const Proto* f, const TString* parentSource, DumpState* D)
{
    /* Nested functions from the same source leave it out; the loader takes the parent's. */
    DumpString((f->source == parentSource || D->strip) ? NULL : f->source, D);
    DumpInt(f->linedefined, D);
    DumpInt(f->lastlinedefined, D);
    DumpChar(f->nups, D);
    DumpChar(f->numparams, D);
    DumpChar(f->is_vararg, D);
    DumpChar(f->maxstacksize, D);
    DumpInstructions(f, D);
    DumpConstants(f, D);
    DumpDebug(f, D);
}

static int DumpChunk(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip, int swap)
{
    char header[LUAC_HEADERSIZE];
    DumpState D;
    D.L = L;
    D.writer = w;
    D.data = data;
    D.strip = strip;
    D.swap = swap;
    D.status = 0;

    luaU_header(header);
    if (swap)
        header[6] = (char)!header[6]; /* the endianness byte */
    DumpBlock(header, LUAC_HEADERSIZE, &D);
    DumpFunction(f, NULL, &D);
    return D.status;
}

int luaU_dump(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip)
{
    return DumpChunk(L, f, w, data, strip, 0);
}

LUA_API int lua_dump(lua_State* L, lua_Writer writer, void* data, int strip, int swap)
{
    int status = 1;
    const TValue* o;
    lua_lock(L);
    o = L->top - 1;
    if (L->top > L->base && isLfunction(o))
        status = DumpChunk(L, clvalue(o)->l.p, writer, data, strip, swap);
    lua_unlock(L);
    return status;
}
