// OpenGL as the platform layer sees it: Mesa's enums and types, with every
// GL call of the layer going through one entry-point table. The table is
// filled from the GL library once a context exists; the APPLE and ATI entry
// points Mesa lacks map onto their core or ARB equivalents, and an entry
// point with no equivalent does nothing (the capability probe reports its
// feature absent, so the layer never relies on it). Every call through the
// table is counted per thread, and the names generated and deleted are
// counted per process, so tests can see redundant calls and leaked objects.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
// Must come before the two includes below: glext.h declares its extension functions only when this
// name is defined. The guard around it keeps a value already set on the compiler command line,
// which would otherwise be redefined.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

// (return type, member, parameters). The member is the GL name without "gl".
#define QEL_GL_ENTRY_POINTS(X)                                                                                      \
    X(const GLubyte*, GetString, (GLenum name))                                                                     \
    X(void, GetIntegerv, (GLenum name, GLint* values))                                                              \
    X(void, GetFloatv, (GLenum name, GLfloat* values))                                                              \
    X(void, GetBooleanv, (GLenum name, GLboolean* values))                                                          \
    X(GLenum, GetError, ())                                                                                         \
    X(void, Enable, (GLenum cap))                                                                                   \
    X(void, Disable, (GLenum cap))                                                                                  \
    X(GLboolean, IsEnabled, (GLenum cap))                                                                           \
    X(void, Hint, (GLenum target, GLenum mode))                                                                     \
    X(void, Finish, ())                                                                                             \
    X(void, Flush, ())                                                                                              \
    X(void, BlendFunc, (GLenum src, GLenum dst))                                                                    \
    X(void, BlendFuncSeparateEXT, (GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha))                       \
    X(void, BlendEquationEXT, (GLenum mode))                                                                        \
    X(void, BlendEquationSeparateEXT, (GLenum colour, GLenum alpha))                                                \
    X(void, AlphaFunc, (GLenum function, GLclampf reference))                                                       \
    X(void, ShadeModel, (GLenum mode))                                                                              \
    X(void, PolygonMode, (GLenum face, GLenum mode))                                                                \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units))                                                         \
    X(void, CullFace, (GLenum face))                                                                                \
    X(void, FrontFace, (GLenum mode))                                                                               \
    X(void, DepthFunc, (GLenum function))                                                                           \
    X(void, DepthMask, (GLboolean flag))                                                                            \
    X(void, DepthRange, (GLclampd nearValue, GLclampd farValue))                                                    \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                                        \
    X(void, StencilOp, (GLenum fail, GLenum depthFail, GLenum pass))                                                \
    X(void, StencilFunc, (GLenum function, GLint reference, GLuint mask))                                           \
    X(void, StencilMask, (GLuint mask))                                                                             \
    X(void, ActiveStencilFaceEXT, (GLenum face))                                                                    \
    X(void, StencilOpSeparateATI, (GLenum face, GLenum fail, GLenum depthFail, GLenum pass))                        \
    X(void, StencilFuncSeparateATI, (GLenum frontFunction, GLenum backFunction, GLint reference, GLuint mask))      \
    X(void, LightModelfv, (GLenum name, const GLfloat* values))                                                     \
    X(void, LightModeli, (GLenum name, GLint value))                                                                \
    X(void, ColorMaterial, (GLenum face, GLenum mode))                                                              \
    X(void, Materialfv, (GLenum face, GLenum name, const GLfloat* values))                                          \
    X(void, Materialf, (GLenum face, GLenum name, GLfloat value))                                                   \
    X(void, Fogf, (GLenum name, GLfloat value))                                                                     \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))                                            \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                             \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a))                                           \
    X(void, ClearDepth, (GLclampd depth))                                                                           \
    X(void, ClearStencil, (GLint stencil))                                                                          \
    X(void, Clear, (GLbitfield mask))                                                                               \
    X(void, DrawBuffer, (GLenum buffer))                                                                            \
    X(void, ReadBuffer, (GLenum buffer))                                                                            \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
    X(void, PixelStorei, (GLenum name, GLint value))                                                                \
    X(void, GenTextures, (GLsizei count, GLuint* names))                                                            \
    X(void, DeleteTextures, (GLsizei count, const GLuint* names))                                                   \
    X(void, BindTexture, (GLenum target, GLuint name))                                                              \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,           \
                         GLint border, GLenum format, GLenum type, const void* pixels))                             \
    X(void, TexParameteri, (GLenum target, GLenum name, GLint value))                                               \
    X(void, TexParameterf, (GLenum target, GLenum name, GLfloat value))                                             \
    X(void, TexParameterfv, (GLenum target, GLenum name, const GLfloat* values))                                    \
    X(void, TexEnvi, (GLenum target, GLenum name, GLint value))                                                     \
    X(void, TexEnvf, (GLenum target, GLenum name, GLfloat value))                                                   \
    X(void, TexEnvfv, (GLenum target, GLenum name, const GLfloat* values))                                          \
    X(void, ActiveTextureARB, (GLenum unit))                                                                        \
    X(void, ClientActiveTextureARB, (GLenum unit))                                                                  \
    X(void, EnableVertexAttribArrayARB, (GLuint index))                                                             \
    X(void, DisableVertexAttribArrayARB, (GLuint index))                                                            \
    X(void, GetProgramivARB, (GLenum target, GLenum name, GLint* value))                                            \
    X(void, BindProgramARB, (GLenum target, GLuint name))                                                           \
    X(void, ProgramStringARB, (GLenum target, GLenum format, GLsizei length, const void* text))                     \
    X(void, ProgramLocalParameter4fvARB, (GLenum target, GLuint index, const GLfloat* values))                      \
    X(void, ProgramEnvParameter4fvARB, (GLenum target, GLuint index, const GLfloat* values))                        \
    X(void, ProgramLocalParameters4fvEXT, (GLenum target, GLuint index, GLsizei count, const GLfloat* values))       \
    X(void, GetProgramLocalParameterfvARB, (GLenum target, GLuint index, GLfloat* values))                         \
    X(void, Lighti, (GLenum light, GLenum name, GLint value))                                                       \
    X(GLhandleARB, CreateShaderObjectARB, (GLenum type))                                                            \
    X(void, ShaderSourceARB, (GLhandleARB shader, GLsizei count, const GLcharARB** text, const GLint* lengths))      \
    X(void, CompileShaderARB, (GLhandleARB shader))                                                                 \
    X(void, GetObjectParameterivARB, (GLhandleARB object, GLenum name, GLint* value))                               \
    X(void, GetInfoLogARB, (GLhandleARB object, GLsizei size, GLsizei* length, GLcharARB* log))                     \
    X(GLhandleARB, CreateProgramObjectARB, ())                                                                      \
    X(void, AttachObjectARB, (GLhandleARB program, GLhandleARB shader))                                             \
    X(void, LinkProgramARB, (GLhandleARB program))                                                                  \
    X(void, ValidateProgramARB, (GLhandleARB program))                                                              \
    X(void, UseProgramObjectARB, (GLhandleARB program))                                                             \
    X(void, DeleteObjectARB, (GLhandleARB object))                                                                  \
    X(void, Uniform1fvARB, (GLint location, GLsizei count, const GLfloat* values))                                  \
    X(void, Uniform2fvARB, (GLint location, GLsizei count, const GLfloat* values))                                  \
    X(void, Uniform3fvARB, (GLint location, GLsizei count, const GLfloat* values))                                  \
    X(void, Uniform4fvARB, (GLint location, GLsizei count, const GLfloat* values))                                  \
    X(void, Uniform1ivARB, (GLint location, GLsizei count, const GLint* values))                                    \
    X(void, Uniform2ivARB, (GLint location, GLsizei count, const GLint* values))                                    \
    X(void, Uniform3ivARB, (GLint location, GLsizei count, const GLint* values))                                    \
    X(void, Uniform4ivARB, (GLint location, GLsizei count, const GLint* values))                                    \
    X(void, UniformMatrix2fvARB, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values))       \
    X(void, UniformMatrix3fvARB, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values))       \
    X(void, UniformMatrix4fvARB, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values))       \
    X(void, VertexAttrib4fARB, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w))                          \
    X(void, GenQueriesARB, (GLsizei count, GLuint* names))                                                          \
    X(void, DeleteQueriesARB, (GLsizei count, const GLuint* names))                                                 \
    X(void, BeginQueryARB, (GLenum target, GLuint name))                                                            \
    X(void, EndQueryARB, (GLenum target))                                                                           \
    X(void, GetQueryObjectuivARB, (GLuint name, GLenum pname, GLuint* value))                                       \
    X(void, UseProgram, (GLuint program))                                                                           \
    X(void, PushAttrib, (GLbitfield mask))                                                                          \
    X(void, PopAttrib, ())                                                                                          \
    X(void, MatrixMode, (GLenum mode))                                                                              \
    X(void, PushMatrix, ())                                                                                         \
    X(void, PopMatrix, ())                                                                                          \
    X(void, LoadIdentity, ())                                                                                       \
    X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z))                                                              \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z))                                                          \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                                  \
    X(void, RasterPos2f, (GLfloat x, GLfloat y))                                                                    \
    X(GLuint, GenLists, (GLsizei range))                                                                            \
    X(void, DeleteLists, (GLuint list, GLsizei range))                                                              \
    X(void, NewList, (GLuint list, GLenum mode))                                                                    \
    X(void, EndList, ())                                                                                            \
    X(void, ListBase, (GLuint base))                                                                                \
    X(void, CallLists, (GLsizei count, GLenum type, const void* lists))                                             \
    X(void, Bitmap, (GLsizei width, GLsizei height, GLfloat x, GLfloat y, GLfloat moveX, GLfloat moveY,             \
                     const GLubyte* bitmap))                                                                        \
    X(void, GenFramebuffersEXT, (GLsizei count, GLuint* names))                                                     \
    X(void, DeleteFramebuffersEXT, (GLsizei count, const GLuint* names))                                            \
    X(void, BindFramebufferEXT, (GLenum target, GLuint name))                                                       \
    X(void, GenRenderbuffersEXT, (GLsizei count, GLuint* names))                                                    \
    X(void, DeleteRenderbuffersEXT, (GLsizei count, const GLuint* names))                                           \
    X(void, BindRenderbufferEXT, (GLenum target, GLuint name))                                                      \
    X(void, GenBuffersARB, (GLsizei count, GLuint* names))                                                          \
    X(void, DeleteBuffersARB, (GLsizei count, const GLuint* names))                                                 \
    X(void, GenProgramsARB, (GLsizei count, GLuint* names))                                                         \
    X(void, DeleteProgramsARB, (GLsizei count, const GLuint* names))                                                \
    X(void, FlushMappedBufferRangeAPPLE, (GLenum target, GLintptr offset, GLsizeiptr size))                         \
    X(void, BufferParameteriAPPLE, (GLenum target, GLenum name, GLint value))                                       \
    X(void, BindBufferARB, (GLenum target, GLuint name))                                                            \
    X(void, BufferDataARB, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                        \
    X(void*, MapBufferARB, (GLenum target, GLenum access))                                                          \
    X(GLboolean, UnmapBufferARB, (GLenum target))                                                                   \
    X(GLint, GetUniformLocationARB, (GLuint program, const GLchar* name))                                           \
    X(GLint, GetAttribLocationARB, (GLuint program, const GLchar* name))                                            \
    X(void, Uniform1iARB, (GLint location, GLint value))                                                            \
    X(void, Uniform4fARB, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w))                             \
    X(void, UniformBufferEXT, (GLuint program, GLint location, GLuint buffer))                                      \
    X(GLint, GetUniformBufferSizeEXT, (GLuint program, GLint location))                                             \
    X(void, BufferSubDataARB, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))                  \
    X(void*, MapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))                \
    X(void, FlushMappedBufferRange, (GLenum target, GLintptr offset, GLsizeiptr size))                              \
    X(void, EnableClientState, (GLenum array))                                                                      \
    X(void, DisableClientState, (GLenum array))                                                                     \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                          \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer))                                      \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                           \
    X(void, SecondaryColorPointerEXT, (GLint size, GLenum type, GLsizei stride, const void* pointer))               \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                        \
    X(void, VertexAttribPointerARB, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer)) \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                                  \
    X(void, DrawRangeElements, (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices)) \
    X(void, Begin, (GLenum mode))                                                                                   \
    X(void, End, ())                                                                                                \
    X(void, Vertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                                 \
    X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a))                                                 \
    X(void, SecondaryColor3ubEXT, (GLubyte r, GLubyte g, GLubyte b))                                                \
    X(void, SecondaryColor3fEXT, (GLfloat r, GLfloat g, GLfloat b))                                                 \
    X(void, TexCoord4f, (GLfloat s, GLfloat t, GLfloat r, GLfloat q))                                               \
    X(void, MultiTexCoord1fvARB, (GLenum unit, const GLfloat* values))                                              \
    X(void, MultiTexCoord2fvARB, (GLenum unit, const GLfloat* values))                                              \
    X(void, MultiTexCoord3fvARB, (GLenum unit, const GLfloat* values))                                              \
    X(void, MultiTexCoord4fvARB, (GLenum unit, const GLfloat* values))                                              \
    X(void, LoadMatrixf, (const GLfloat* matrix))                                                                   \
    X(void, MultMatrixf, (const GLfloat* matrix))                                                                   \
    X(void, Lightfv, (GLenum light, GLenum name, const GLfloat* values))                                            \
    X(void, Lightf, (GLenum light, GLenum name, GLfloat value))                                                     \
    X(void, Fogi, (GLenum name, GLint value))                                                                       \
    X(void, Fogfv, (GLenum name, const GLfloat* values))                                                            \
    X(void, TexGeni, (GLenum coord, GLenum name, GLint value))                                                      \
    X(void, TexGenfv, (GLenum coord, GLenum name, const GLfloat* values))                                            \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,            \
                            GLenum format, GLenum type, const void* pixels))                                        \
    X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels))                    \
    X(void, CompressedTexImage2DARB, (GLenum target, GLint level, GLenum internalFormat, GLsizei width,             \
                                      GLsizei height, GLint border, GLsizei size, const void* data))                \
    X(void, GetCompressedTexImageARB, (GLenum target, GLint level, void* data))                                     \
    X(void, TexImage3D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,           \
                         GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels))              \
    X(void, CompressedTexImage3DARB, (GLenum target, GLint level, GLenum internalFormat, GLsizei width,             \
                                      GLsizei height, GLsizei depth, GLint border, GLsizei size, const void* data)) \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLint srcX, GLint srcY,               \
                                GLsizei width, GLsizei height))                                                     \
    X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,    \
                             GLsizei height, GLint border))                                                         \
    X(void, CopyPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type))                             \
    X(void, PixelZoom, (GLfloat x, GLfloat y))                                                                      \
    X(void, WindowPos2i, (GLint x, GLint y))                                                                        \
    X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum name, GLint* value))                        \
    X(void, GetTexParameteriv, (GLenum target, GLenum name, GLint* value))                                          \
    X(void, GetTexEnviv, (GLenum target, GLenum name, GLint* values))                                              \
    X(void, GetTexEnvfv, (GLenum target, GLenum name, GLfloat* values))                                            \
    X(void, FramebufferTexture2DEXT, (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,       \
                                      GLint level))                                                                 \
    X(void, FramebufferRenderbufferEXT, (GLenum target, GLenum attachment, GLenum renderbufferTarget,              \
                                         GLuint renderbuffer))                                                      \
    X(void, RenderbufferStorageEXT, (GLenum target, GLenum internalFormat, GLsizei width, GLsizei height))          \
    X(GLenum, CheckFramebufferStatusEXT, (GLenum target))                                                           \
    X(void, DrawBuffersARB, (GLsizei count, const GLenum* buffers))                                                 \
    X(void, ClampColorARB, (GLenum target, GLenum clamp))                                                           \
    X(void, TextureStorageHintAPPLE, (GLenum target, GLenum hint))

namespace MacStandIn {

// One function pointer for each row of the list above, so the table cannot drift from it. The
// members start as null, and a call through a member that is still null is undefined behaviour. A
// context must therefore have been created, which runs the loader, before the first GL call.
struct GLEntryPoints {
// Turns a row into a pointer member. For example X(void, Enable, (GLenum cap)) becomes
// void(*Enable)(GLenum cap) = nullptr. The parameter list carries its own parentheses in the row,
// so its commas do not split it into several macro arguments, and they then serve as the
// parentheses of the function type.
#define QEL_GL_MEMBER(ret, name, params) ret(*name) params = nullptr;
    // Members follow the order of the rows. A new row gives a member here but no call macro:
    // without a matching define further down, the usual gl name would still mean Mesa's own
    // prototype, and such a call would pass by both the table and the counter.
    QEL_GL_ENTRY_POINTS(QEL_GL_MEMBER)
#undef QEL_GL_MEMBER
};

// One table for the whole process, shared by all threads, while the call counter below is per
// thread.
extern GLEntryPoints gGL;                  // filled by LoadGLEntryPoints
// The constinit on the declaration promises a constant initial value, so code in other source
// files can reach the variable directly instead of through a thread-local initialisation wrapper.
// That matters because the increment sits in front of every macro call. The definition must keep a
// constant initialiser or it will not compile.
extern constinit thread_local std::uint64_t gGLCalls; // calls through the table on this thread

// Fills the table from the current context's GL library; the first call does
// the work, later calls return at once. Context creation calls it.
void LoadGLEntryPoints();
// Gives the calling thread's running total, so a test compares two readings taken on the same
// thread. With 100 before, a glEnable and a glDisable leave 102. Calls written as gGL.Enable(...)
// skip the macro and are not counted.
inline std::uint64_t GLCallCount() { return gGLCalls; }
// GL names (textures, buffers, framebuffers, renderbuffers, ARB programs,
// queries, GLSL shader and program objects, display lists) generated and not yet deleted, over all threads.
std::int64_t LiveGLObjectCount();

} // namespace MacStandIn

// The layer writes GL calls by their usual names; each goes through the table.
#define QEL_GL_CALL(name) (++::MacStandIn::gGLCalls, ::MacStandIn::gGL.name)
#ifndef QEL_GL_NO_CALL_MACROS
// The macros take no parameters and replace just the name: glGetString(GL_VENDOR) becomes
// (++gGLCalls, gGL.GetString)(GL_VENDOR), with the argument list left as written. Mentioning a
// name without calling it therefore also raises the count, and a leading :: before the name will
// not compile. A source file that defines QEL_GL_NO_CALL_MACROS before including this header keeps
// Mesa's plain functions.
#define glGetString QEL_GL_CALL(GetString)
// The number of integers written depends on the name queried: GL_VIEWPORT fills four,
// GL_MAX_TEXTURE_SIZE one. The caller's array must be large enough, since no size is passed.
#define glGetIntegerv QEL_GL_CALL(GetIntegerv)
#define glGetFloatv QEL_GL_CALL(GetFloatv)
#define glGetBooleanv QEL_GL_CALL(GetBooleanv)
// Returns a recorded error and clears it, so a check made after several calls cannot tell which of
// them failed. It raises the call count like any other entry, which shifts the totals of a test
// that adds error checks.
#define glGetError QEL_GL_CALL(GetError)
// For texture targets and texture coordinate generation the switch belongs to the active texture
// unit, so glActiveTextureARB has to select the unit first.
#define glEnable QEL_GL_CALL(Enable)
#define glDisable QEL_GL_CALL(Disable)
#define glIsEnabled QEL_GL_CALL(IsEnabled)
#define glHint QEL_GL_CALL(Hint)
// Blocks until the commands issued so far have completed, where glFlush merely makes sure that
// they will be carried out in finite time.
#define glFinish QEL_GL_CALL(Finish)
#define glFlush QEL_GL_CALL(Flush)
// Sets the factors for both colour and alpha, so it overwrites an alpha pair set earlier through
// glBlendFuncSeparateEXT.
#define glBlendFunc QEL_GL_CALL(BlendFunc)
#define glBlendFuncSeparateEXT QEL_GL_CALL(BlendFuncSeparateEXT)
// Sets one equation for colour and alpha together, replacing whatever glBlendEquationSeparateEXT
// had chosen.
#define glBlendEquationEXT QEL_GL_CALL(BlendEquationEXT)
#define glBlendEquationSeparateEXT QEL_GL_CALL(BlendEquationSeparateEXT)
// The reference is clamped to 0 to 1, so an 8-bit threshold has to be divided first: 128 becomes
// 128/255, about 0.502. The test applies while GL_ALPHA_TEST is enabled.
#define glAlphaFunc QEL_GL_CALL(AlphaFunc)
#define glShadeModel QEL_GL_CALL(ShadeModel)
#define glPolygonMode QEL_GL_CALL(PolygonMode)
// The offset is factor times the polygon's depth slope plus units times the smallest resolvable
// depth step. It takes effect while the matching offset capability, such as
// GL_POLYGON_OFFSET_FILL, is enabled.
#define glPolygonOffset QEL_GL_CALL(PolygonOffset)
#define glCullFace QEL_GL_CALL(CullFace)
#define glFrontFace QEL_GL_CALL(FrontFace)
#define glDepthFunc QEL_GL_CALL(DepthFunc)
// Also governs glClear: with the mask at GL_FALSE, clearing the depth buffer leaves it unchanged.
// Code that turns depth writes off must turn them back on before the next clear.
#define glDepthMask QEL_GL_CALL(DepthMask)
#define glDepthRange QEL_GL_CALL(DepthRange)
// Applies to colour clears as well as to drawing, so a channel masked off here keeps its old
// contents through glClear.
#define glColorMask QEL_GL_CALL(ColorMask)
#define glStencilOp QEL_GL_CALL(StencilOp)
// The reference is compared after both it and the stored value are ANDed with the mask. With mask
// 0x0F, a stored 0x13 equals a reference of 3.
#define glStencilFunc QEL_GL_CALL(StencilFunc)
// Limits which stencil bits are written, including by glClear. This is separate from the mask
// given to glStencilFunc, which affects the comparison.
#define glStencilMask QEL_GL_CALL(StencilMask)
// Selects the face that later glStencilFunc, glStencilOp and glStencilMask calls change. It is
// lasting state, so code that sets up the back face should select the front again before other
// stencil code runs.
#define glActiveStencilFaceEXT QEL_GL_CALL(ActiveStencilFaceEXT)
// Names the face in the call itself, so it does not depend on the face selected through
// glActiveStencilFaceEXT.
#define glStencilOpSeparateATI QEL_GL_CALL(StencilOpSeparateATI)
// Takes a comparison for the front and one for the back but a single reference and mask for both.
// Core glStencilFuncSeparate takes a face instead, so the argument lists do not line up one to
// one.
#define glStencilFuncSeparateATI QEL_GL_CALL(StencilFuncSeparateATI)
#define glLightModelfv QEL_GL_CALL(LightModelfv)
#define glLightModeli QEL_GL_CALL(LightModeli)
// Choose the tracked material property before enabling GL_COLOR_MATERIAL: enabling it copies the
// current colour into the tracked property at once, which would overwrite the one left selected.
#define glColorMaterial QEL_GL_CALL(ColorMaterial)
// A property tracked through glColorMaterial follows the current colour while GL_COLOR_MATERIAL is
// enabled, so a value set here for that property does not hold.
#define glMaterialfv QEL_GL_CALL(Materialfv)
#define glMaterialf QEL_GL_CALL(Materialf)
#define glFogf QEL_GL_CALL(Fogf)
#define glViewport QEL_GL_CALL(Viewport)
// The box starts at the lower-left corner of the drawable. A rectangle 20 high whose top is 10
// below the upper edge of a 480-high window needs y = 480 - 10 - 20 = 450. With the scissor test
// enabled, glClear is limited to the box too.
#define glScissor QEL_GL_CALL(Scissor)
#define glClearColor QEL_GL_CALL(ClearColor)
#define glClearDepth QEL_GL_CALL(ClearDepth)
#define glClearStencil QEL_GL_CALL(ClearStencil)
// Obeys the scissor box and the colour, depth and stencil write masks, but not the viewport. A
// full clear needs those masks open and the scissor test off, or a box that covers the whole
// drawable.
#define glClear QEL_GL_CALL(Clear)
#define glDrawBuffer QEL_GL_CALL(DrawBuffer)
#define glReadBuffer QEL_GL_CALL(ReadBuffer)
// Rows arrive bottom first, so a top-down image has to be flipped by the caller. Row length in
// memory follows the pack settings of glPixelStorei, and with a pixel pack buffer bound the last
// argument is an offset into that buffer.
#define glReadPixels QEL_GL_CALL(ReadPixels)
// Sets how rows are laid out in client memory for later transfers. At the default alignment of 4,
// a row of three RGB byte pixels holds 9 bytes but occupies 12. Tightly packed data of that width
// needs an alignment of 1, or rows are read from the wrong place.
#define glPixelStorei QEL_GL_CALL(PixelStorei)
// Names made here must be handed back through glDeleteTextures, since LiveGLObjectCount goes on
// counting them until then.
#define glGenTextures QEL_GL_CALL(GenTextures)
// GL skips zeros and names that are not textures. A deleted texture that is bound in the current
// context is unbound there, so that target falls back to texture 0.
#define glDeleteTextures QEL_GL_CALL(DeleteTextures)
// Binds on the active texture unit. The first bind fixes the target of a new name, and binding it
// later to a different target is an error.
#define glBindTexture QEL_GL_CALL(BindTexture)
// A null pointer allocates the level without defined contents, unless a pixel unpack buffer is
// bound, in which case the argument is an offset. The default minification filter uses mipmaps, so
// a texture given just level 0 needs another filter or a lower maximum level to be complete.
#define glTexImage2D QEL_GL_CALL(TexImage2D)
// Changes the texture object bound to the target, and the value stays with that texture whichever
// unit it is bound to later.
#define glTexParameteri QEL_GL_CALL(TexParameteri)
#define glTexParameterf QEL_GL_CALL(TexParameterf)
#define glTexParameterfv QEL_GL_CALL(TexParameterfv)
// Changes the active texture unit rather than the bound texture, so the setting stays behind when
// another texture is bound there.
#define glTexEnvi QEL_GL_CALL(TexEnvi)
#define glTexEnvf QEL_GL_CALL(TexEnvf)
#define glTexEnvfv QEL_GL_CALL(TexEnvfv)
// Takes GL_TEXTURE0_ARB plus the unit number, not the bare number. Later texture binds, texture
// environment calls and texture matrix operations go to that unit until it is changed.
#define glActiveTextureARB QEL_GL_CALL(ActiveTextureARB)
// Selects the unit for glTexCoordPointer and for switching GL_TEXTURE_COORD_ARRAY. It is separate
// from the unit chosen with glActiveTextureARB, so code that moves to another unit may have to set
// both.
#define glClientActiveTextureARB QEL_GL_CALL(ClientActiveTextureARB)
#define glEnableVertexAttribArrayARB QEL_GL_CALL(EnableVertexAttribArrayARB)
#define glDisableVertexAttribArrayARB QEL_GL_CALL(DisableVertexAttribArrayARB)
#define glGetProgramivARB QEL_GL_CALL(GetProgramivARB)
#define glBindProgramARB QEL_GL_CALL(BindProgramARB)
// Loads the text into the program bound to the target, so glBindProgramARB comes first. The length
// is in bytes without a terminator. A syntax error is reported through glGetError, with the place
// and message available as GL state.
#define glProgramStringARB QEL_GL_CALL(ProgramStringARB)
// Local parameters belong to the bound program, so they must be set while it is bound and stay
// with it. Environment parameters, set by the next entry, are shared by the programs of a target.
#define glProgramLocalParameter4fvARB QEL_GL_CALL(ProgramLocalParameter4fvARB)
#define glProgramEnvParameter4fvARB QEL_GL_CALL(ProgramEnvParameter4fvARB)
// The count is in four-float vectors: index 8 with count 3 sets parameters 8, 9 and 10 from 12
// floats. It adds one to the call count where the single form would add three.
#define glProgramLocalParameters4fvEXT QEL_GL_CALL(ProgramLocalParameters4fvEXT)
#define glGetProgramLocalParameterfvARB QEL_GL_CALL(GetProgramLocalParameterfvARB)
#define glLighti QEL_GL_CALL(Lighti)
#define glCreateShaderObjectARB QEL_GL_CALL(CreateShaderObjectARB)
// Replaces the shader's whole source. With a null lengths array each string must end in a zero
// byte, otherwise the lengths say how much of each is read. Nothing is compiled until
// glCompileShaderARB.
#define glShaderSourceARB QEL_GL_CALL(ShaderSourceARB)
// Failure is not raised as a GL error: read GL_OBJECT_COMPILE_STATUS_ARB with
// glGetObjectParameterivARB, then the text with glGetInfoLogARB.
#define glCompileShaderARB QEL_GL_CALL(CompileShaderARB)
#define glGetObjectParameterivARB QEL_GL_CALL(GetObjectParameterivARB)
// The size includes the terminating zero, while the returned length leaves it out. A log cut short
// by a small buffer is still terminated.
#define glGetInfoLogARB QEL_GL_CALL(GetInfoLogARB)
#define glCreateProgramObjectARB QEL_GL_CALL(CreateProgramObjectARB)
#define glAttachObjectARB QEL_GL_CALL(AttachObjectARB)
// Linking again resets the program's uniforms and may move them, so locations looked up earlier
// have to be fetched again and values set anew.
#define glLinkProgramARB QEL_GL_CALL(LinkProgramARB)
// Checks the program against the current GL state, such as samplers of different types set to one
// texture unit. The answer holds for the moment of the call, so the state for drawing should be in
// place first.
#define glValidateProgramARB QEL_GL_CALL(ValidateProgramARB)
#define glUseProgramObjectARB QEL_GL_CALL(UseProgramObjectARB)
// Serves both shaders and programs. A shader still attached to a program is just marked, and goes
// away when it is no longer attached. The table has no detach entry, so here that means when the
// program itself is deleted.
#define glDeleteObjectARB QEL_GL_CALL(DeleteObjectARB)
// The uniform calls write to the program in use, so it must be made current first. The count is in
// array elements, and a location of -1 is ignored without an error, which lets callers pass on the
// result for a uniform the linker removed.
#define glUniform1fvARB QEL_GL_CALL(Uniform1fvARB)
#define glUniform2fvARB QEL_GL_CALL(Uniform2fvARB)
#define glUniform3fvARB QEL_GL_CALL(Uniform3fvARB)
#define glUniform4fvARB QEL_GL_CALL(Uniform4fvARB)
#define glUniform1ivARB QEL_GL_CALL(Uniform1ivARB)
#define glUniform2ivARB QEL_GL_CALL(Uniform2ivARB)
#define glUniform3ivARB QEL_GL_CALL(Uniform3ivARB)
#define glUniform4ivARB QEL_GL_CALL(Uniform4ivARB)
// The count is in matrices: one 2 x 2 matrix reads 4 floats, a 3 x 3 reads 9 and a 4 x 4 reads 16.
// With transpose at GL_FALSE the floats are taken column by column.
#define glUniformMatrix2fvARB QEL_GL_CALL(UniformMatrix2fvARB)
#define glUniformMatrix3fvARB QEL_GL_CALL(UniformMatrix3fvARB)
#define glUniformMatrix4fvARB QEL_GL_CALL(UniformMatrix4fvARB)
#define glVertexAttrib4fARB QEL_GL_CALL(VertexAttrib4fARB)
#define glGenQueriesARB QEL_GL_CALL(GenQueriesARB)
#define glDeleteQueriesARB QEL_GL_CALL(DeleteQueriesARB)
// One query at most may be active for a target, so begin and end calls must pair up without
// nesting.
#define glBeginQueryARB QEL_GL_CALL(BeginQueryARB)
#define glEndQueryARB QEL_GL_CALL(EndQueryARB)
// Asking for GL_QUERY_RESULT_ARB waits until the result is ready. Asking for
// GL_QUERY_RESULT_AVAILABLE_ARB first lets the caller carry on and try again later.
#define glGetQueryObjectuivARB QEL_GL_CALL(GetQueryObjectuivARB)
#define glUseProgram QEL_GL_CALL(UseProgram)
// Needs a matching glPopAttrib, as the stack is limited and overflowing it is an error. It saves
// server state such as enables and blending, not the vertex array pointers, which are client
// state.
#define glPushAttrib QEL_GL_CALL(PushAttrib)
#define glPopAttrib QEL_GL_CALL(PopAttrib)
// Selects the stack that the matrix calls below work on. It is lasting state, so a helper that
// changes it has to put the old mode back or its caller will alter the wrong matrix.
#define glMatrixMode QEL_GL_CALL(MatrixMode)
#define glPushMatrix QEL_GL_CALL(PushMatrix)
#define glPopMatrix QEL_GL_CALL(PopMatrix)
#define glLoadIdentity QEL_GL_CALL(LoadIdentity)
#define glScalef QEL_GL_CALL(Scalef)
// Each transform multiplies the current matrix on the right, so the last one issued acts on a
// vertex first. A translate by 10 followed by a scale by 2 takes x = 3 to 16, while the opposite
// order gives 26.
#define glTranslatef QEL_GL_CALL(Translatef)
#define glColor4f QEL_GL_CALL(Color4f)
// The position goes through the current matrices, and if it is clipped it becomes invalid and
// later glBitmap and glCopyPixels calls draw nothing. glWindowPos2i avoids this by setting window
// coordinates directly.
#define glRasterPos2f QEL_GL_CALL(RasterPos2f)
// Returns the first of a contiguous block of names, or 0 when it cannot reserve them. Deleting
// takes the same first name and range.
#define glGenLists QEL_GL_CALL(GenLists)
#define glDeleteLists QEL_GL_CALL(DeleteLists)
#define glNewList QEL_GL_CALL(NewList)
#define glEndList QEL_GL_CALL(EndList)
// The base is added to each value passed to glCallLists. With base 1000, the byte 65 runs list
// 1065, so one call can draw a whole string and adds just one to the call count.
#define glListBase QEL_GL_CALL(ListBase)
#define glCallLists QEL_GL_CALL(CallLists)
// After drawing, the raster position moves by moveX and moveY, which sets the next glyph beside
// this one. Bitmap rows follow the unpack alignment: at the default of 4, an 8-pixel-wide glyph
// takes 4 bytes a row instead of 1.
#define glBitmap QEL_GL_CALL(Bitmap)
#define glGenFramebuffersEXT QEL_GL_CALL(GenFramebuffersEXT)
#define glDeleteFramebuffersEXT QEL_GL_CALL(DeleteFramebuffersEXT)
// Name 0 returns to the window's own framebuffer. The attachment calls need a non-zero framebuffer
// bound.
#define glBindFramebufferEXT QEL_GL_CALL(BindFramebufferEXT)
#define glGenRenderbuffersEXT QEL_GL_CALL(GenRenderbuffersEXT)
#define glDeleteRenderbuffersEXT QEL_GL_CALL(DeleteRenderbuffersEXT)
#define glBindRenderbufferEXT QEL_GL_CALL(BindRenderbufferEXT)
#define glGenBuffersARB QEL_GL_CALL(GenBuffersARB)
#define glDeleteBuffersARB QEL_GL_CALL(DeleteBuffersARB)
#define glGenProgramsARB QEL_GL_CALL(GenProgramsARB)
#define glDeleteProgramsARB QEL_GL_CALL(DeleteProgramsARB)
// Matters for a buffer whose flush-on-unmap parameter was turned off through
// glBufferParameteriAPPLE: there the caller has to flush the bytes it wrote before unmapping, or
// GL may not see them.
#define glFlushMappedBufferRangeAPPLE QEL_GL_CALL(FlushMappedBufferRangeAPPLE)
#define glBufferParameteriAPPLE QEL_GL_CALL(BufferParameteriAPPLE)
#define glBindBufferARB QEL_GL_CALL(BindBufferARB)
// Replaces the buffer's whole store. Null data leaves the new contents undefined, and passing it
// for a buffer still in use lets the driver hand out fresh memory instead of waiting for pending
// draws.
#define glBufferDataARB QEL_GL_CALL(BufferDataARB)
// Returns null on failure, which must be checked before writing. The pointer is valid until
// glUnmapBufferARB, and the buffer must not be drawn from in the meantime.
#define glMapBufferARB QEL_GL_CALL(MapBufferARB)
// GL_FALSE means the contents were lost while mapped, so the data has to be written again.
#define glUnmapBufferARB QEL_GL_CALL(UnmapBufferARB)
// Returns -1 for a name that is not an active uniform, including one the linker dropped because it
// has no effect. The program must have been linked.
#define glGetUniformLocationARB QEL_GL_CALL(GetUniformLocationARB)
#define glGetAttribLocationARB QEL_GL_CALL(GetAttribLocationARB)
// Also the way to point a sampler at its texture: the value is the plain unit number, such as 1,
// not GL_TEXTURE1.
#define glUniform1iARB QEL_GL_CALL(Uniform1iARB)
#define glUniform4fARB QEL_GL_CALL(Uniform4fARB)
// The buffer's size has to match what glGetUniformBufferSizeEXT reports for the location, so that
// query comes before the buffer is allocated.
#define glUniformBufferEXT QEL_GL_CALL(UniformBufferEXT)
#define glGetUniformBufferSizeEXT QEL_GL_CALL(GetUniformBufferSizeEXT)
#define glBufferSubDataARB QEL_GL_CALL(BufferSubDataARB)
#define glMapBufferRange QEL_GL_CALL(MapBufferRange)
// Needs a mapping made with GL_MAP_FLUSH_EXPLICIT_BIT, and the offset counts from the start of the
// mapped range, not of the buffer. With a range mapped at 256, flushing from buffer byte 300 takes
// offset 44.
#define glFlushMappedBufferRange QEL_GL_CALL(FlushMappedBufferRange)
#define glEnableClientState QEL_GL_CALL(EnableClientState)
#define glDisableClientState QEL_GL_CALL(DisableClientState)
// With a buffer bound to GL_ARRAY_BUFFER, the pointer is a byte offset into it. That buffer is
// recorded at this call, so it must be bound beforehand, and binding another one afterwards
// changes nothing for this array. The other pointer entries below work the same way. A stride of 0
// means tightly packed.
#define glVertexPointer QEL_GL_CALL(VertexPointer)
#define glNormalPointer QEL_GL_CALL(NormalPointer)
#define glColorPointer QEL_GL_CALL(ColorPointer)
#define glSecondaryColorPointerEXT QEL_GL_CALL(SecondaryColorPointerEXT)
#define glTexCoordPointer QEL_GL_CALL(TexCoordPointer)
// With normalized at GL_TRUE an unsigned byte of 255 reaches the shader as 1.0, otherwise as
// 255.0.
#define glVertexAttribPointerARB QEL_GL_CALL(VertexAttribPointerARB)
#define glDrawArrays QEL_GL_CALL(DrawArrays)
// The start and end values are an inclusive promise about the indices used: indices 4, 9 and 6
// need a start of at most 4 and an end of at least 9. An index outside the range has undefined
// results.
#define glDrawRangeElements QEL_GL_CALL(DrawRangeElements)
// Few calls are legal before the matching glEnd, mainly those that set vertex data. Even
// glGetError has to wait until after it. In this mode each vertex and attribute call adds to the
// count.
#define glBegin QEL_GL_CALL(Begin)
#define glEnd QEL_GL_CALL(End)
#define glVertex4f QEL_GL_CALL(Vertex4f)
#define glColor4ub QEL_GL_CALL(Color4ub)
#define glSecondaryColor3ubEXT QEL_GL_CALL(SecondaryColor3ubEXT)
#define glSecondaryColor3fEXT QEL_GL_CALL(SecondaryColor3fEXT)
#define glTexCoord4f QEL_GL_CALL(TexCoord4f)
// Components not given are filled in as 0, 0 and 1, so one value s gives the coordinate (s, 0, 0,
// 1).
#define glMultiTexCoord1fvARB QEL_GL_CALL(MultiTexCoord1fvARB)
#define glMultiTexCoord2fvARB QEL_GL_CALL(MultiTexCoord2fvARB)
#define glMultiTexCoord3fvARB QEL_GL_CALL(MultiTexCoord3fvARB)
#define glMultiTexCoord4fvARB QEL_GL_CALL(MultiTexCoord4fvARB)
#define glLoadMatrixf QEL_GL_CALL(LoadMatrixf)
#define glMultMatrixf QEL_GL_CALL(MultMatrixf)
// A light position or spot direction is transformed by the modelview matrix in force at this call,
// so the view must be loaded first and the value sent again when it changes.
#define glLightfv QEL_GL_CALL(Lightfv)
#define glLightf QEL_GL_CALL(Lightf)
#define glFogi QEL_GL_CALL(Fogi)
#define glFogfv QEL_GL_CALL(Fogfv)
#define glTexGeni QEL_GL_CALL(TexGeni)
#define glTexGenfv QEL_GL_CALL(TexGenfv)
// Writes into a level that already exists, and the rectangle must lie inside it. Size and internal
// format stay as they were.
#define glTexSubImage2D QEL_GL_CALL(TexSubImage2D)
// Writes the entire level, so the buffer must be sized from the level's dimensions and the pack
// alignment.
#define glGetTexImage QEL_GL_CALL(GetTexImage)
// The size must match the format exactly. DXT1 stores each 4 x 4 block in 8 bytes, so a 6 x 6
// level rounds up to 2 x 2 blocks and takes 32 bytes, and DXT5 at 16 bytes a block takes 64.
#define glCompressedTexImage2DARB QEL_GL_CALL(CompressedTexImage2DARB)
// Returns the stored blocks as they are. The space needed comes from glGetTexLevelParameteriv with
// GL_TEXTURE_COMPRESSED_IMAGE_SIZE.
#define glGetCompressedTexImageARB QEL_GL_CALL(GetCompressedTexImageARB)
#define glTexImage3D QEL_GL_CALL(TexImage3D)
#define glCompressedTexImage3DARB QEL_GL_CALL(CompressedTexImage3DARB)
// The first x and y are the place in the texture, and srcX and srcY the lower-left corner in the
// current read buffer. glCopyTexImage2D differs by defining the level anew at the given size.
#define glCopyTexSubImage2D QEL_GL_CALL(CopyTexSubImage2D)
#define glCopyTexImage2D QEL_GL_CALL(CopyTexImage2D)
// Draws the copied rectangle at the raster position, passing through blending, the depth test and
// the pixel zoom, so leftover state changes the result.
#define glCopyPixels QEL_GL_CALL(CopyPixels)
// A negative factor mirrors the image about the raster position: a y zoom of -1 draws rows
// downwards. The setting lasts until changed, so put back 1, 1 afterwards.
#define glPixelZoom QEL_GL_CALL(PixelZoom)
#define glWindowPos2i QEL_GL_CALL(WindowPos2i)
#define glGetTexLevelParameteriv QEL_GL_CALL(GetTexLevelParameteriv)
#define glGetTexParameteriv QEL_GL_CALL(GetTexParameteriv)
#define glGetTexEnviv QEL_GL_CALL(GetTexEnviv)
#define glGetTexEnvfv QEL_GL_CALL(GetTexEnvfv)
// Attaches to the framebuffer currently bound. Sampling the texture while it is also being drawn
// into gives undefined results.
#define glFramebufferTexture2DEXT QEL_GL_CALL(FramebufferTexture2DEXT)
#define glFramebufferRenderbufferEXT QEL_GL_CALL(FramebufferRenderbufferEXT)
// Allocates storage for the bound renderbuffer and discards what it held. Its size and sample
// layout have to suit the other attachments for the framebuffer to be complete.
#define glRenderbufferStorageEXT QEL_GL_CALL(RenderbufferStorageEXT)
// Worth asking after the attachments change, because drawing to an incomplete framebuffer is an
// error. A result of 0 means that the query itself failed.
#define glCheckFramebufferStatusEXT QEL_GL_CALL(CheckFramebufferStatusEXT)
// The position in the array is the shader's output number: the second entry receives
// gl_FragData[1]. The choice belongs to the bound framebuffer.
#define glDrawBuffersARB QEL_GL_CALL(DrawBuffersARB)
// Relevant to floating-point colour: with read clamping on, a stored 2.5 comes back from
// glReadPixels as 1.0.
#define glClampColorARB QEL_GL_CALL(ClampColorARB)
// The texture-storage hint is a texture parameter of GL_APPLE_texture_range;
// without that extension the hint does nothing.
#define glTextureStorageHintAPPLE QEL_GL_CALL(TextureStorageHintAPPLE)
#endif
