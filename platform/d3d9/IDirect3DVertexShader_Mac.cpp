/*
 * Links a vertex shader and its paired pixel shader into one GLSL program and sends the pair's
 * constants to it. The translation callbacks collect the vertex inputs that draws look up. The
 * pairing has to be set through ExchangePairedPixelShader before LinkProgram, which reads mPaired
 * to map constants and samplers; UploadConstants then relies on those mappings. A program
 * displaced by another pair of objects is handed to the device, which is asked for a match before
 * anything new is linked.
 */
#include "platform/d3d9/IDirect3DVertexShader_Mac.h"

#include "platform/d3d9/FlatUniforms.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DPixelShader_Mac.h"
#include "platform/shaders/GLSLBinding.h"

#include <OpenGL/gl.h>

#include <string>

const IID IID_IDirect3DVertexShader9 = {0xEFC5557E, 0x6265, 0x4613, {0x8A, 0x94, 0x43, 0x85, 0x78, 0x89, 0xEB, 0x36}};

IDirect3DVertexShader_Mac::IDirect3DVertexShader_Mac(IDirect3DDevice_Mac* device)
    : IDirect3DDeviceDependent_QEL(device), QEL::ShaderObject(false)
{
}

IDirect3DVertexShader_Mac::~IDirect3DVertexShader_Mac()
{
    if (IDirect3DDevice_Mac* device = Device()) {
        // The device lets go of the shader before its GL objects are released, so it does not keep
        // a deleted shader as the current one.
        if (device->CurrentVertexShader() == this)
            device->SetVertexShader(nullptr);
        ReleaseGL();
    }
    // The pairing's reference belongs to this object and is given back whether or not the device
    // is still there.
    if (mPaired)
        mPaired->Release();
}

HRESULT IDirect3DVertexShader_Mac::Init(const DWORD* function, const char* passLabel, const char* sourceLabel)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    return InitFunction(function, passLabel, sourceLabel);
}

HRESULT IDirect3DVertexShader_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return QEL::QueryOwnInterface(static_cast<IDirect3DVertexShader9*>(this), IID_IDirect3DVertexShader9, interfaceId, object);
}

void IDirect3DVertexShader_Mac::OnTranslated(const char* text)
{
    // Function() counts DWORDs, hence the factor 4 for bytes. The GLSL path gets only the declared
    // inputs here; their attribute locations follow in LinkProgram, once a program exists. ARB
    // programs name their registers in the text, so mAttributes is filled at once.
    if (IsGLSL())
        QEL::ParseShaderDeclarations(Function().data(), Function().size() * 4, &mDeclaredInputs, nullptr);
    else
        QEL::ParseARBAttributePragmas(text, &mAttributes);
}

void IDirect3DVertexShader_Mac::OnEmbeddedGLSL()
{
    std::vector<ShaderAttribBinding> inputs;
    QEL::ParseShaderDeclarations(Function().data(), Function().size() * 4, &inputs, nullptr);
    // Untranslated GLSL skips the attribute step in LinkProgram, so the declared inputs serve
    // directly as the bindings.
    mAttributes.insert(inputs.begin(), inputs.end());
}

void IDirect3DVertexShader_Mac::OnProgramDeleted(unsigned program)
{
    // 0 means no program on both sides, so it must not count as a match.
    if (program != 0 && program == mProgram)
        ForgetProgram();
}

IDirect3DPixelShader_Mac* IDirect3DVertexShader_Mac::ExchangePairedPixelShader(IDirect3DPixelShader_Mac* pixelShader)
{
    IDirect3DPixelShader_Mac* previous = mPaired;
    mPaired = pixelShader;
    // Passing the shader already paired works too: it gains one reference here, and the returned
    // pointer carries the old one for the caller to release.
    if (mPaired)
        mPaired->AddRef();
    return previous;
}

namespace {

std::string ShaderText(unsigned object)
{
    GLint length = 0;
    glGetShaderiv(object, GL_SHADER_SOURCE_LENGTH, &length);
    // The length GL reports includes the terminating zero, so 1 is still an empty source.
    if (length <= 1)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderSource(object, length, &written, text.data());
    // GL wrote a terminator as well; written leaves it out, and the resize drops it.
    text.resize(static_cast<size_t>(written));
    return text;
}

unsigned CompiledObject(GLenum kind, const std::string& text)
{
    const unsigned object = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(object, 1, &source, nullptr);
    glCompileShader(object);
    GLint compiled = 0;
    glGetShaderiv(object, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return object;
    glDeleteShader(object);
    return 0;
}

// Links the pair with the pixel shader's constants moved into flat varyings
// (FlatUniforms.h); false, with nothing attached, when they cannot move.
bool LinkWithFlatUniforms(unsigned program, unsigned vertexObject, unsigned fragmentObject, int maxVaryingFloats)
{
    const std::string vertex = ShaderText(vertexObject);
    int used = 4; // the colours, the fog coordinate and a spare
    // Each line that begins with "varying" is counted as one slot of four floats. With 64 varying
    // floats and 3 such lines, 64 / 4 - 7 leaves 9 slots for the moved constants.
    for (size_t at = vertex.find("\nvarying "); at != std::string::npos; at = vertex.find("\nvarying ", at + 1))
        ++used;
    std::string vertexText, pixelText;
    if (!QEL::MoveUniformsToFlatVaryings(vertex, ShaderText(fragmentObject), maxVaryingFloats / 4 - used, &vertexText, &pixelText))
        return false;
    const unsigned movedVertex = CompiledObject(GL_VERTEX_SHADER, vertexText);
    const unsigned movedPixel = movedVertex ? CompiledObject(GL_FRAGMENT_SHADER, pixelText) : 0;
    if (!movedPixel) {
        if (movedVertex)
            glDeleteShader(movedVertex);
        return false;
    }
    glAttachShader(program, movedVertex);
    glAttachShader(program, movedPixel);
    // The program keeps them; they go with it.
    glDeleteShader(movedVertex);
    // Deleting an attached shader only marks it; GL frees it when it is detached or the program
    // goes.
    glDeleteShader(movedPixel);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return true;
    // Detaching frees the marked shaders and leaves the program empty, so the caller can attach
    // the original pair to it.
    glDetachShader(program, movedVertex);
    glDetachShader(program, movedPixel);
    return false;
}

} // namespace

bool IDirect3DVertexShader_Mac::LinkProgram(unsigned vertexObject, unsigned fragmentObject)
{
    IDirect3DDevice_Mac* device = Device();
    if (mProgram) {
        if (mAttachedVertex == vertexObject && mAttachedFragment == fragmentObject)
            return true;
        // The old program is stored before it is forgotten, since forgetting it first would leave
        // nothing to store.
        device->StoreLinkedProgram();
        ForgetProgram();
    }
    if (device->FindLinkedProgram(vertexObject, fragmentObject))
        return true;
    if (vertexObject == 0)
        return false;
    const unsigned program = glCreateProgramObjectARB();
    if (program == 0)
        return false;
    // The conditions run left to right, so the costly attempt comes last and only for a translated
    // pair on hardware that has flat varyings. When it fails, the same program is linked with the
    // original objects.
    const bool flat = fragmentObject && IsTranslated() && mPaired && mPaired->IsTranslated() && device->GLCaps().flatVaryings &&
                      LinkWithFlatUniforms(program, vertexObject, fragmentObject, device->GLCaps().maxVaryingFloats);
    if (!flat) {
        glAttachObjectARB(program, vertexObject);
        if (fragmentObject)
            glAttachObjectARB(program, fragmentObject);
        if (!LinkChecked(program))
            return false;
    }
    InstallProgram(program, vertexObject, fragmentObject, &mUniforms);
    // GL settles attribute and uniform locations at link time, so the maps can only be built from
    // here on.
    if (IsTranslated()) {
        QEL::BindGLSLAttributes(program, mDeclaredInputs, &mAttributes);
        QEL::RebuildGLSLUniformMap(program, ConstantTable(), &mUniforms, false);
        ID3DXConstantTable* pixelTable = mPaired ? mPaired->ConstantTable() : nullptr;
        if (CurrentInstance().vertexSamplerMask) {
            // Sampler units are uniforms, and GL writes uniforms to the program in use, so it has
            // to be made current first.
            device->UseGLSLProgram(program);
            QEL::BindGLSLSamplers(program, ConstantTable(), pixelTable, mVertexSamplerUnits);
        }
        if (mPaired) {
            // The pixel shader's constants join the vertex shader's in mUniforms, because both
            // stages share one program.
            QEL::MapGLSLUniforms(program, pixelTable, &mUniforms, true);
            device->UseGLSLProgram(program);
            QEL::BindGLSLPixelSamplers(program, pixelTable);
            float flip[4];
            device->TargetWindowFlip(flip);
            QEL::SetGLSLWindowFlip(program, flip);
        }
    } else if (mPaired) {
        device->UseGLSLProgram(program);
        mPaired->BindSamplerUniforms(program);
    }
    return true;
}

HRESULT IDirect3DVertexShader_Mac::UploadConstants()
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (!IsGLSL())
        return D3DERR_INVALIDCALL;
    if (!IsTranslated()) {
        if (mProgram)
            SendTableConstants(mProgram);
        return D3D_OK;
    }
    SendMappedUniforms(mUniformsInUse, false);
    uint32_t mask = CurrentInstance().vertexTexSizeMask;
    // One program serves both stages, so the texture size masks are merged: 0001 from the vertex
    // side and 0100 from the pixel side send 0101. Bump environments come from the pixel shader
    // alone.
    if (mPaired)
        mask |= mPaired->CurrentInstance().fragmentTexSizeMask;
    SendTextureDimensions(mProgram, mask);
    if (mPaired)
        SendBumpEnvironments(mProgram, mPaired->CurrentInstance().bumpStageMask);
    return D3D_OK;
}
