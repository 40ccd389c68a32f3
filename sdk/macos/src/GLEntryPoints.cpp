// The GL entry-point table over the GL library that SDL loaded (Mesa):
// entry points are looked up with SDL_GL_GetProcAddress under their own
// name first and then under their core or ARB equivalents.
#define QEL_GL_NO_CALL_MACROS 1
#include <OpenGL/gl.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <type_traits>

namespace MacStandIn {

// Fills a table of GL function pointers once and hands callers a copy in which creation and
// deletion go through counting wrappers. LoadGLEntryPoints runs Load, which resolves names into
// gReal, adds the adapters that need extra logic, copies the result to gGL and then overrides the
// counted slots there. The wrappers call through gReal, never gGL, which keeps them from calling
// themselves. They all share gLiveObjects, which LiveGLObjectCount reads. The load needs a current
// GL context, because it asks for the extension string as well as for addresses.
GLEntryPoints gGL;
// Each thread has its own counter. constinit demands a compile-time initial value, so no
// initialiser has to run when a thread first touches it.
constinit thread_local std::uint64_t gGLCalls = 0;

namespace {

GLEntryPoints gReal; // what the library gave; gGL wraps some of them
// Atomic because the wrappers may be called from several threads. One total covers textures,
// framebuffers, renderbuffers, buffers, programs, queries, shader objects and display lists.
std::atomic<std::int64_t> gLiveObjects{0};

// An entry point the library lacks, with no equivalent: does nothing.
template <typename F>
struct NoOp;
// Matches function pointer types, taking them apart so that Call has exactly the signature of the
// slot it fills. Non-void functions return a zero value, which for creation calls such as GenLists
// also reads as failure.
template <typename R, typename... A>
struct NoOp<R (*)(A...)> {
    static R Call(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// Tries the names in order and keeps the first address found. The slot ends up callable in every
// case, so callers need no null check, but they also cannot tell a missing function from the slot
// alone.
template <typename F>
void Look(F* slot, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        // The address is cast to the slot's type unchecked, so every name in the list must stand
        // for a function with the same parameters and return type.
        if (void* address = SDL_GL_GetProcAddress(name)) {
            *slot = reinterpret_cast<F>(address);
            return;
        }
    }
    *slot = &NoOp<F>::Call;
}

// Counts the nonzero names, since GL ignores 0 on deletion: {5, 0, 7} counts as 2. A null array or
// a negative count gives 0.
GLsizei Named(GLsizei count, const GLuint* names)
{
    GLsizei named = 0;
    for (GLsizei i = 0; names && i < count; ++i)
        named += names[i] != 0 ? 1 : 0;
    return named;
}

// Generation and deletion are counted so that tests can see leaked names.
#define QEL_COUNTED_PAIR(Gen, Delete)                                                                                  \
    void Counted##Gen(GLsizei count, GLuint* names)                                                                    \
    {                                                                                                                  \
        gReal.Gen(count, names);                                                                                       \
        gLiveObjects += Named(count, names);                                                                           \
    }                                                                                                                  \
    void Counted##Delete(GLsizei count, const GLuint* names)                                                           \
    {                                                                                                                  \
        gLiveObjects -= Named(count, names);                                                                           \
        gReal.Delete(count, names);                                                                                    \
    }
// Each line defines a pair such as CountedGenTextures and CountedDeleteTextures. Generation must
// count after the real call, because only then are the names filled in. Deletion counts the names
// it is passed, not what the library reports as freed.
QEL_COUNTED_PAIR(GenTextures, DeleteTextures)
QEL_COUNTED_PAIR(GenFramebuffersEXT, DeleteFramebuffersEXT)
QEL_COUNTED_PAIR(GenRenderbuffersEXT, DeleteRenderbuffersEXT)
QEL_COUNTED_PAIR(GenBuffersARB, DeleteBuffersARB)
QEL_COUNTED_PAIR(GenProgramsARB, DeleteProgramsARB)
QEL_COUNTED_PAIR(GenQueriesARB, DeleteQueriesARB)
#undef QEL_COUNTED_PAIR

GLhandleARB CountedCreateShaderObjectARB(GLenum type)
{
    // The library returns 0 when creation fails, and such a result must not be counted, as no
    // deletion will follow to balance it.
    const GLhandleARB object = gReal.CreateShaderObjectARB(type);
    if (object != 0)
        ++gLiveObjects;
    return object;
}

GLhandleARB CountedCreateProgramObjectARB()
{
    const GLhandleARB object = gReal.CreateProgramObjectARB();
    if (object != 0)
        ++gLiveObjects;
    return object;
}

void CountedDeleteObjectARB(GLhandleARB object)
{
    // Shader and program objects share this one deletion call, so it balances both of the creation
    // wrappers above.
    if (object != 0)
        --gLiveObjects;
    gReal.DeleteObjectARB(object);
}

// A single call reserves range consecutive lists, so the count moves by range and not by 1:
// GenLists(3) adds 3, and DeleteLists over the same three takes 3 away.
GLuint CountedGenLists(GLsizei range)
{
    const GLuint base = gReal.GenLists(range);
    if (base != 0)
        gLiveObjects += range;
    return base;
}

void CountedDeleteLists(GLuint list, GLsizei range)
{
    // GL rejects a negative range without deleting anything, so the count must not move for it;
    // subtracting a negative number would raise it.
    if (list != 0 && range > 0)
        gLiveObjects -= range;
    gReal.DeleteLists(list, range);
}

// ATI's form names both faces' functions in one call; the core form sets one
// face at a time.
PFNGLSTENCILFUNCSEPARATEPROC gStencilFuncSeparate = nullptr;
// Both faces get the same reference and mask, as the ATI call has only one of each. Load sets
// gStencilFuncSeparate before installing this function, and that order must hold.
void StencilFuncSeparateFromCore(GLenum frontFunction, GLenum backFunction, GLint reference, GLuint mask)
{
    gStencilFuncSeparate(GL_FRONT, frontFunction, reference, mask);
    gStencilFuncSeparate(GL_BACK, backFunction, reference, mask);
}

// The storage hint of GL_APPLE_texture_range, set only where the extension exists.
void TextureStorageHintFromParameter(GLenum target, GLenum hint) { gReal.TexParameteri(target, GL_TEXTURE_STORAGE_HINT_APPLE, static_cast<GLint>(hint)); }

// Looks for the name as a whole word in the space-separated extension list. A plain substring
// search would find "GL_EXT_texture" inside "GL_EXT_texture3D"; the tests on the characters before
// and after the match reject that.
bool HasExtensionName(const char* name)
{
    const auto* all = reinterpret_cast<const char*>(gReal.GetString(GL_EXTENSIONS));
    const size_t length = std::strlen(name);
    // A null string, which GL returns when no context is current, ends the loop at once and gives
    // false.
    for (const char* at = all; at && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// The order of steps matters: own names first, then equivalents, then the adapters that rely on
// gReal, and the copy into gGL last.
void Load()
{
#define QEL_GL_LOOK(ret, name, params) Look(&gReal.name, {"gl" #name});
    // Gives every slot in the entry-point list a value, either the function of its own name or a
    // NoOp. The lookups below overwrite some of these slots.
    QEL_GL_ENTRY_POINTS(QEL_GL_LOOK)
#undef QEL_GL_LOOK
    // Extension names Mesa may not export under that name: their core or ARB equivalents.
    Look(&gReal.BlendFuncSeparateEXT, {"glBlendFuncSeparateEXT", "glBlendFuncSeparate"});
    Look(&gReal.BlendEquationEXT, {"glBlendEquationEXT", "glBlendEquation"});
    Look(&gReal.BlendEquationSeparateEXT, {"glBlendEquationSeparateEXT", "glBlendEquationSeparate"});
    // The core function takes the same arguments as ATI's here, so its address can be used
    // directly, unlike StencilFuncSeparateATI further down.
    Look(&gReal.StencilOpSeparateATI, {"glStencilOpSeparateATI", "glStencilOpSeparate"});
    Look(&gReal.ActiveTextureARB, {"glActiveTextureARB", "glActiveTexture"});
    Look(&gReal.ClientActiveTextureARB, {"glClientActiveTextureARB", "glClientActiveTexture"});
    Look(&gReal.EnableVertexAttribArrayARB, {"glEnableVertexAttribArrayARB", "glEnableVertexAttribArray"});
    Look(&gReal.DisableVertexAttribArrayARB, {"glDisableVertexAttribArrayARB", "glDisableVertexAttribArray"});
    // This slot has the core name, so the fallback runs the other way, from core to ARB;
    // WindowPos2i is handled alike.
    Look(&gReal.UseProgram, {"glUseProgram", "glUseProgramObjectARB"});
    Look(&gReal.GenQueriesARB, {"glGenQueriesARB", "glGenQueries"});
    Look(&gReal.DeleteQueriesARB, {"glDeleteQueriesARB", "glDeleteQueries"});
    Look(&gReal.BeginQueryARB, {"glBeginQueryARB", "glBeginQuery"});
    Look(&gReal.EndQueryARB, {"glEndQueryARB", "glEndQuery"});
    Look(&gReal.GetQueryObjectuivARB, {"glGetQueryObjectuivARB", "glGetQueryObjectuiv"});
    Look(&gReal.VertexAttrib4fARB, {"glVertexAttrib4fARB", "glVertexAttrib4f"});
    Look(&gReal.GenFramebuffersEXT, {"glGenFramebuffersEXT", "glGenFramebuffers"});
    Look(&gReal.DeleteFramebuffersEXT, {"glDeleteFramebuffersEXT", "glDeleteFramebuffers"});
    Look(&gReal.BindFramebufferEXT, {"glBindFramebufferEXT", "glBindFramebuffer"});
    Look(&gReal.GenRenderbuffersEXT, {"glGenRenderbuffersEXT", "glGenRenderbuffers"});
    Look(&gReal.DeleteRenderbuffersEXT, {"glDeleteRenderbuffersEXT", "glDeleteRenderbuffers"});
    Look(&gReal.BindRenderbufferEXT, {"glBindRenderbufferEXT", "glBindRenderbuffer"});
    Look(&gReal.GenBuffersARB, {"glGenBuffersARB", "glGenBuffers"});
    Look(&gReal.DeleteBuffersARB, {"glDeleteBuffersARB", "glDeleteBuffers"});
    Look(&gReal.FlushMappedBufferRangeAPPLE, {"glFlushMappedBufferRangeAPPLE", "glFlushMappedBufferRange"});
    Look(&gReal.BindBufferARB, {"glBindBufferARB", "glBindBuffer"});
    Look(&gReal.BufferDataARB, {"glBufferDataARB", "glBufferData"});
    Look(&gReal.MapBufferARB, {"glMapBufferARB", "glMapBuffer"});
    Look(&gReal.UnmapBufferARB, {"glUnmapBufferARB", "glUnmapBuffer"});
    Look(&gReal.GetUniformLocationARB, {"glGetUniformLocationARB", "glGetUniformLocation"});
    Look(&gReal.GetAttribLocationARB, {"glGetAttribLocationARB", "glGetAttribLocation"});
    Look(&gReal.Uniform1iARB, {"glUniform1iARB", "glUniform1i"});
    Look(&gReal.Uniform4fARB, {"glUniform4fARB", "glUniform4f"});
    Look(&gReal.BufferSubDataARB, {"glBufferSubDataARB", "glBufferSubData"});
    Look(&gReal.SecondaryColorPointerEXT, {"glSecondaryColorPointerEXT", "glSecondaryColorPointer"});
    Look(&gReal.SecondaryColor3ubEXT, {"glSecondaryColor3ubEXT", "glSecondaryColor3ub"});
    Look(&gReal.SecondaryColor3fEXT, {"glSecondaryColor3fEXT", "glSecondaryColor3f"});
    Look(&gReal.VertexAttribPointerARB, {"glVertexAttribPointerARB", "glVertexAttribPointer"});
    Look(&gReal.MultiTexCoord1fvARB, {"glMultiTexCoord1fvARB", "glMultiTexCoord1fv"});
    Look(&gReal.MultiTexCoord2fvARB, {"glMultiTexCoord2fvARB", "glMultiTexCoord2fv"});
    Look(&gReal.MultiTexCoord3fvARB, {"glMultiTexCoord3fvARB", "glMultiTexCoord3fv"});
    Look(&gReal.MultiTexCoord4fvARB, {"glMultiTexCoord4fvARB", "glMultiTexCoord4fv"});
    Look(&gReal.CompressedTexImage2DARB, {"glCompressedTexImage2DARB", "glCompressedTexImage2D"});
    Look(&gReal.GetCompressedTexImageARB, {"glGetCompressedTexImageARB", "glGetCompressedTexImage"});
    Look(&gReal.CompressedTexImage3DARB, {"glCompressedTexImage3DARB", "glCompressedTexImage3D"});
    Look(&gReal.WindowPos2i, {"glWindowPos2i", "glWindowPos2iARB"});
    Look(&gReal.FramebufferTexture2DEXT, {"glFramebufferTexture2DEXT", "glFramebufferTexture2D"});
    Look(&gReal.FramebufferRenderbufferEXT, {"glFramebufferRenderbufferEXT", "glFramebufferRenderbuffer"});
    Look(&gReal.RenderbufferStorageEXT, {"glRenderbufferStorageEXT", "glRenderbufferStorage"});
    Look(&gReal.CheckFramebufferStatusEXT, {"glCheckFramebufferStatusEXT", "glCheckFramebufferStatus"});
    Look(&gReal.DrawBuffersARB, {"glDrawBuffersARB", "glDrawBuffers"});
    Look(&gReal.ClampColorARB, {"glClampColorARB", "glClampColor"});
    // The extension test calls gReal.GetString, so it must come after the first pass. Without the
    // extension, passing the hint to TexParameteri would raise a GL error, so the slot gets a
    // NoOp.
    gReal.TextureStorageHintAPPLE = HasExtensionName("GL_APPLE_texture_range") ? &TextureStorageHintFromParameter
                                                                               : &NoOp<decltype(gReal.TextureStorageHintAPPLE)>::Call;
    // The library is asked again because the slot itself cannot answer: after Look it is never
    // null. If the core function is missing too, the slot keeps its NoOp.
    if (!SDL_GL_GetProcAddress("glStencilFuncSeparateATI")) {
        if (void* core = SDL_GL_GetProcAddress("glStencilFuncSeparate")) {
            gStencilFuncSeparate = reinterpret_cast<PFNGLSTENCILFUNCSEPARATEPROC>(core);
            gReal.StencilFuncSeparateATI = &StencilFuncSeparateFromCore;
        }
    }
    // Copies pointers by value, so a slot changed in gReal after this point would not reach
    // callers. The counted overrides go into gGL alone, which leaves gReal with the library's
    // functions.
    gGL = gReal;
    gGL.GenTextures = &CountedGenTextures;
    gGL.DeleteTextures = &CountedDeleteTextures;
    gGL.GenFramebuffersEXT = &CountedGenFramebuffersEXT;
    gGL.DeleteFramebuffersEXT = &CountedDeleteFramebuffersEXT;
    gGL.GenRenderbuffersEXT = &CountedGenRenderbuffersEXT;
    gGL.DeleteRenderbuffersEXT = &CountedDeleteRenderbuffersEXT;
    gGL.GenBuffersARB = &CountedGenBuffersARB;
    gGL.DeleteBuffersARB = &CountedDeleteBuffersARB;
    gGL.GenProgramsARB = &CountedGenProgramsARB;
    gGL.DeleteProgramsARB = &CountedDeleteProgramsARB;
    gGL.GenLists = &CountedGenLists;
    gGL.GenQueriesARB = &CountedGenQueriesARB;
    gGL.DeleteQueriesARB = &CountedDeleteQueriesARB;
    gGL.CreateShaderObjectARB = &CountedCreateShaderObjectARB;
    gGL.CreateProgramObjectARB = &CountedCreateProgramObjectARB;
    gGL.DeleteObjectARB = &CountedDeleteObjectARB;
    gGL.DeleteLists = &CountedDeleteLists;
}

} // namespace

// Later calls do nothing, and concurrent callers wait for the first to finish. What that first
// call finds is final: slots that fell back to NoOp are not looked up again.
void LoadGLEntryPoints()
{
    static std::once_flag once;
    std::call_once(once, Load);
}

// Only the counting wrappers move this number, so destroying a context with live objects does not
// lower it.
std::int64_t LiveGLObjectCount() { return gLiveObjects.load(); }

} // namespace MacStandIn
