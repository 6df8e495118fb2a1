// The OpenGL 3D driver: an OpenGL 3.3 core context on the program's SDL
// window, drawing the pretransformed vertices by the rules the software
// driver follows, so that both give the same pictures.
//
// Every drawing goes into framebuffer objects: window 2 (hidden: colour with
// a 24-bit depth attachment that is window 3) and window 1 (display: the
// picture the last flip showed). Only the flip touches the window's own
// framebuffer. Locks and rectangles see 565 in 16-bit modes and 8888 in
// 32-bit ones.
//
// The mode list comes from the environment variable "KARVEN_GL_MODES", in
// the form the null driver reads.
#include "cmn/clip.h"
#include "karven/kdrv.h"
#include "pc/karvendrv.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The system's GL libraries (and the Mesa driver they bring in) stay loaded
// for the life of the program once a context has been made: unloading them
// when the window goes gains nothing, some drivers misbehave when loaded a
// second time, and allocations they keep stay theirs (named by library in a
// leak report) instead of becoming orphans of an unmapped module.
int pinGlLibrary(struct dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name;
    if (!name || !*name)
        return 0;
    static const char *const libraries[] = {"libGL", "libEGL", "libglapi", "_dri.so", "libgallium", "libLLVM"};
    for (const char *library : libraries)
        if (std::strstr(name, library)) {
            // Only raises the reference count and sets the no-unload flag.
            dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    return 0;
}

// GL entry points, loaded once the context exists.
#define GL_FUNCTIONS(X)                                                                                              \
    X(PFNGLCLEARPROC_, glClear)                                                                                      \
    X(PFNGLCLEARCOLORPROC_, glClearColor)                                                                            \
    X(PFNGLENABLEPROC_, glEnable)                                                                                    \
    X(PFNGLDISABLEPROC_, glDisable)                                                                                  \
    X(PFNGLSCISSORPROC_, glScissor)                                                                                  \
    X(PFNGLVIEWPORTPROC_, glViewport)                                                                                \
    X(PFNGLDEPTHFUNCPROC_, glDepthFunc)                                                                              \
    X(PFNGLDEPTHMASKPROC_, glDepthMask)                                                                              \
    X(PFNGLBLENDFUNCPROC_, glBlendFunc)                                                                              \
    X(PFNGLCULLFACEPROC_, glCullFace)                                                                                \
    X(PFNGLREADPIXELSPROC_, glReadPixels)                                                                            \
    X(PFNGLPIXELSTOREIPROC_, glPixelStorei)                                                                          \
    X(PFNGLFINISHPROC_, glFinish)                                                                                    \
    X(PFNGLGENTEXTURESPROC_, glGenTextures)                                                                          \
    X(PFNGLDELETETEXTURESPROC_, glDeleteTextures)                                                                    \
    X(PFNGLBINDTEXTUREPROC_, glBindTexture)                                                                          \
    X(PFNGLTEXIMAGE2DPROC_, glTexImage2D)                                                                            \
    X(PFNGLTEXSUBIMAGE2DPROC_, glTexSubImage2D)                                                                      \
    X(PFNGLTEXPARAMETERIPROC_, glTexParameteri)                                                                      \
    X(PFNGLTEXPARAMETERFPROC_, glTexParameterf)                                                                      \
    X(PFNGLDRAWARRAYSPROC_, glDrawArrays)                                                                            \
    X(PFNGLGETERRORPROC_, glGetError)                                                                                \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                             \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                                     \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                                   \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                             \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                                       \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                             \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                             \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                                                     \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                           \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                                   \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                             \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                                   \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                         \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                         \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                                       \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                           \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                                 \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                         \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                                       \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                             \
    X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)                                                         \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                           \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                         \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                                       \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                             \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                               \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                               \
    X(PFNGLUNIFORM4FPROC, glUniform4f)

// The GL 1.1 entry points have no pointer types in the headers: ours.
typedef void(APIENTRY *PFNGLCLEARPROC_)(GLbitfield);
typedef void(APIENTRY *PFNGLCLEARCOLORPROC_)(GLfloat, GLfloat, GLfloat, GLfloat);
typedef void(APIENTRY *PFNGLENABLEPROC_)(GLenum);
typedef void(APIENTRY *PFNGLDISABLEPROC_)(GLenum);
typedef void(APIENTRY *PFNGLSCISSORPROC_)(GLint, GLint, GLsizei, GLsizei);
typedef void(APIENTRY *PFNGLVIEWPORTPROC_)(GLint, GLint, GLsizei, GLsizei);
typedef void(APIENTRY *PFNGLDEPTHFUNCPROC_)(GLenum);
typedef void(APIENTRY *PFNGLDEPTHMASKPROC_)(GLboolean);
typedef void(APIENTRY *PFNGLBLENDFUNCPROC_)(GLenum, GLenum);
typedef void(APIENTRY *PFNGLCULLFACEPROC_)(GLenum);
typedef void(APIENTRY *PFNGLREADPIXELSPROC_)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
typedef void(APIENTRY *PFNGLPIXELSTOREIPROC_)(GLenum, GLint);
typedef void(APIENTRY *PFNGLFINISHPROC_)();
typedef void(APIENTRY *PFNGLGENTEXTURESPROC_)(GLsizei, GLuint *);
typedef void(APIENTRY *PFNGLDELETETEXTURESPROC_)(GLsizei, const GLuint *);
typedef void(APIENTRY *PFNGLBINDTEXTUREPROC_)(GLenum, GLuint);
typedef void(APIENTRY *PFNGLTEXIMAGE2DPROC_)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                             const void *);
typedef void(APIENTRY *PFNGLTEXSUBIMAGE2DPROC_)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                                const void *);
typedef void(APIENTRY *PFNGLTEXPARAMETERIPROC_)(GLenum, GLenum, GLint);
typedef void(APIENTRY *PFNGLTEXPARAMETERFPROC_)(GLenum, GLenum, GLfloat);
typedef void(APIENTRY *PFNGLDRAWARRAYSPROC_)(GLenum, GLint, GLsizei);
typedef GLenum(APIENTRY *PFNGLGETERRORPROC_)();

struct Gl {
#define X(type, name) type name;
    GL_FUNCTIONS(X)
#undef X
} gl;

bool loadFunctions()
{
    bool ok = true;
#define X(type, name)                                                                                                \
    gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                                                  \
    ok = ok && gl.name;
    GL_FUNCTIONS(X)
#undef X
    return ok;
}

std::vector<KarvenMode> modes;
KarvenInfo info;
const int modeBits[] = {16, 32, 0};
std::intptr_t *const states = KDRV_states;

SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;
bool started = false;
int width = 0, height = 0, bits = 0;
int target = 0;
int clipRect[4] = {0, 0, 0, 0};

// Framebuffer objects and their attachments.
GLuint hiddenFbo = 0, displayFbo = 0;
GLuint hiddenColour = 0, displayColour = 0, depthTexture = 0;
GLuint vao = 0, vbo = 0;

// A driver texture's GL name and the filter settings it holds.
struct GlTexture {
    GLuint name;
    GLint magFilter, minFilter; // 0 until set
    float bias;
    bool biasSet;
};
std::map<std::intptr_t, GlTexture> textures;

// The vertex buffer is written as a stream: each batch goes after the
// last, unsynchronised (the drawing queued on earlier parts never waits),
// and a full buffer is replaced by a fresh store.
constexpr std::size_t STREAM_BYTES = std::size_t(4) << 20;
std::size_t streamUsed = STREAM_BYTES; // full: the first batch asks for a store

// Drawing waits in one batch of vertices of one primitive kind.
std::vector<ClipVertex> batch;
GLenum batchKind = GL_TRIANGLES;

// Lock shadows, in screen row order.
struct Shadow {
    std::vector<unsigned char> pixels;
    bool valid;   // holds what the target has (no drawing since it was read)
    bool changed; // the lock may have written it
};
Shadow shadows[4];
// What a locked shadow held when it was locked: only the rows the holder
// changed go back to the target. Both buffers live as long as the mode, so
// that a lock a frame (the lamps' flare test reads the depth) costs no
// allocation.
std::vector<unsigned char> lockedCopy;
std::vector<unsigned char> upside; // rows in GL's order, for reads and writes
KarvenLock lockRecord;
bool locked = false;
int lockedWindow = 0;

// The shaders, made in variants by what a batch needs (see Program).
const char *vertexSource = R"(
uniform vec2 screen;
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv;
out vec4 vColour;
#if SPECULAR
out vec3 vSpecular;
#endif
#if TEXTURED
out vec2 vUv;
#endif
#if FOG
out float vW;
#endif
void main()
{
    float w = 1.0 / position.w;
    gl_Position = vec4((2.0 * position.x / screen.x - 1.0) * w, (1.0 - 2.0 * position.y / screen.y) * w,
                       (2.0 * position.z - 1.0) * w, w);
    vColour = colour;
#if SPECULAR
    vSpecular = specular.rgb;
#endif
#if TEXTURED
    vUv = uv;
#endif
#if FOG
    vW = w;
#endif
}
)";

const char *fragmentSource = R"(
uniform sampler2D texture0;
uniform float fogDensity;
uniform vec4 fogColour;
in vec4 vColour;
#if SPECULAR
in vec3 vSpecular;
#endif
#if TEXTURED
in vec2 vUv;
#endif
#if FOG
in float vW;
#endif
out vec4 fragColour;
void main()
{
    vec4 c = vColour;
#if TEXTURED
    c *= texture(texture0, vUv);
#endif
#if SPECULAR
    c.rgb = clamp(c.rgb + vSpecular, 0.0, 1.0);
#endif
#if FOG
    float f = exp(-fogDensity * vW);
    c.rgb = f * c.rgb + (1.0 - f) * fogColour.rgb;
#endif
#if DISCARD_CLEAR
    if (c.a < 0.5 / 255.0)
        discard;
#endif
    fragColour = c;
}
)";

// A program for each combination of what a batch uses: Mesa's software
// rasteriser runs every branch of a shader for every pixel, so each holds
// only the work its batches need (a colour alone costs no texture fetch,
// no fog, no test of the alpha). Made the first time a batch needs it;
// each keeps the uniform values last given to it.
constexpr unsigned PROGRAM_TEXTURED = 1, PROGRAM_FOG = 2, PROGRAM_SPECULAR = 4,
                   PROGRAM_DISCARD = 8, // blending: fully clear fragments leave depth alone
    PROGRAM_KINDS = 16;
struct Program {
    GLuint id;
    bool failed;
    GLint uScreen, uFogDensity, uFogColour;
    int screen[2];
    float fogDensity;
    uint32_t fogColour;
    bool fogSet;
};
Program programs[PROGRAM_KINDS];

GLuint compile(GLenum kind, const char *source, unsigned variant)
{
    char defines[160];
    std::snprintf(defines, sizeof defines,
                  "#version 330 core\n#define TEXTURED %d\n#define FOG %d\n#define SPECULAR %d\n"
                  "#define DISCARD_CLEAR %d\n",
                  variant & PROGRAM_TEXTURED ? 1 : 0, variant & PROGRAM_FOG ? 1 : 0,
                  variant & PROGRAM_SPECULAR ? 1 : 0, variant & PROGRAM_DISCARD ? 1 : 0);
    const char *parts[2] = {defines, source};
    GLuint s = gl.glCreateShader(kind);
    gl.glShaderSource(s, 2, parts, nullptr);
    gl.glCompileShader(s);
    GLint ok = 0;
    gl.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(s, sizeof log, nullptr, log);
        SDL_Log("gl driver: shader: %s", log);
        gl.glDeleteShader(s);
        return 0;
    }
    return s;
}

// The program of a variant, made if needed; null when it cannot be made.
Program *useProgram(unsigned variant)
{
    Program &p = programs[variant];
    if (p.id || p.failed)
        return p.id ? &p : nullptr;
    p.failed = true;
    GLuint v = compile(GL_VERTEX_SHADER, vertexSource, variant);
    GLuint f = v ? compile(GL_FRAGMENT_SHADER, fragmentSource, variant) : 0;
    if (!v || !f) {
        if (v)
            gl.glDeleteShader(v);
        return nullptr;
    }
    GLuint id = gl.glCreateProgram();
    gl.glAttachShader(id, v);
    gl.glAttachShader(id, f);
    gl.glLinkProgram(id);
    gl.glDeleteShader(v);
    gl.glDeleteShader(f);
    GLint ok = 0;
    gl.glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        gl.glDeleteProgram(id);
        return nullptr;
    }
    p = Program{};
    p.id = id;
    p.uScreen = gl.glGetUniformLocation(id, "screen");
    p.uFogDensity = gl.glGetUniformLocation(id, "fogDensity");
    p.uFogColour = gl.glGetUniformLocation(id, "fogColour");
    gl.glUseProgram(id);
    gl.glUniform1i(gl.glGetUniformLocation(id, "texture0"), 0);
    return &p;
}

void deletePrograms()
{
    for (Program &p : programs)
        if (p.id)
            gl.glDeleteProgram(p.id);
    for (Program &p : programs)
        p = Program{};
}

// The shaders and the vertex layout. The fullest program is made at once,
// so that a context that cannot run the shaders is known before a mode opens.
bool makeProgram()
{
    deletePrograms();
    if (!useProgram(PROGRAM_KINDS - 1))
        return false;
    gl.glGenVertexArrays(1, &vao);
    gl.glBindVertexArray(vao);
    gl.glGenBuffers(1, &vbo);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(ClipVertex);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(offsetof(ClipVertex, x)));
    gl.glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<void *>(offsetof(ClipVertex, colour)));
    gl.glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<void *>(offsetof(ClipVertex, specular)));
    gl.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(offsetof(ClipVertex, u)));
    for (GLuint i = 0; i < 4; i++)
        gl.glEnableVertexAttribArray(i);
    return true;
}

inline float unit(uint32_t c, int shift) { return static_cast<float>(c >> shift & 0xFF) / 255.0f; }

void invalidateShadows()
{
    for (Shadow &s : shadows)
        s.valid = false;
}

// The GL state the last batch was drawn with. Whatever sets GL state
// outside a batch (clears, flips, uploads, reads, new targets) forgets it,
// so that the next batch sets everything again.
struct DrawState {
    bool valid;
    GLuint fbo;
    int scissor[4];
    bool depthOn;
    GLenum depthFunc;
    bool blend;
    int cull;
    unsigned program; // the variant: PROGRAM_TEXTURED and the others
    float fogDensity;
    uint32_t fogColour;
    GLuint texture; // bound to unit 0
};
DrawState lastDraw{};

void forgetDrawState() { lastDraw.valid = false; }

// Sends the waiting vertices with the states as they stand.
void flush()
{
    if (batch.empty() || !started || width == 0)
        return;
    // The batch's GL state, set where it differs from the last batch's.
    DrawState d{};
    d.valid = true;
    d.fbo = target == 1 ? displayFbo : hiddenFbo;
    int x0 = std::max(0, clipRect[0]), y0 = std::max(0, clipRect[1]);
    int x1 = std::min(width, clipRect[2]), y1 = std::min(height, clipRect[3]);
    d.scissor[0] = x0;
    d.scissor[1] = height - y1;
    d.scissor[2] = std::max(0, x1 - x0);
    d.scissor[3] = std::max(0, y1 - y0);
    d.depthOn = states[KARVEN_STATE_DEPTHMODE] == 1;
    d.depthFunc = d.depthOn ? static_cast<GLenum>(GL_NEVER + states[KARVEN_STATE_DEPTHCOMPARE]) : 0;
    d.blend = states[KARVEN_STATE_BLEND] == 2;
    // The screen's y grows downwards, GL's upwards: a positive screen cross
    // product is a clockwise (back) face for GL.
    std::intptr_t cull = states[KARVEN_STATE_CULL];
    d.cull = batchKind == GL_TRIANGLES && (cull == KARVEN_CULL_CW || cull == KARVEN_CULL_CCW)
                 ? (cull == KARVEN_CULL_CW ? GL_BACK : GL_FRONT)
                 : 0;
    const bool fog = states[KARVEN_STATE_FOG] == 1;
    d.fogDensity = fog ? KDRV_float(KARVEN_STATE_FOGDENSITY) : 0.0f;
    d.fogColour = fog ? static_cast<uint32_t>(states[KARVEN_STATE_FOGCOLOUR]) : 0;
    auto found = textures.find(states[KARVEN_STATE_TEXTURE]);
    KdrvTexture *t = KDRV_texture(states[KARVEN_STATE_TEXTURE]);
    const bool textured = batchKind == GL_TRIANGLES && found != textures.end() && t && t->loaded;
    // A specular colour of black adds nothing: most batches carry none.
    bool specular = false;
    for (const ClipVertex &v : batch)
        if (v.specular & 0xFFFFFFu) {
            specular = true;
            break;
        }
    d.program = (textured ? PROGRAM_TEXTURED : 0) | (fog ? PROGRAM_FOG : 0) | (specular ? PROGRAM_SPECULAR : 0) |
                (d.blend ? PROGRAM_DISCARD : 0);
    Program *program = useProgram(d.program);
    if (!program) {
        // Already named on the log when it failed to build.
        batch.clear();
        forgetDrawState();
        return;
    }
    const DrawState &o = lastDraw;
    const bool all = !o.valid;
    if (all) {
        gl.glViewport(0, 0, width, height);
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindVertexArray(vao);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    }
    if (all || d.program != o.program)
        gl.glUseProgram(program->id);
    if (program->screen[0] != width || program->screen[1] != height) {
        gl.glUniform2f(program->uScreen, static_cast<float>(width), static_cast<float>(height));
        program->screen[0] = width;
        program->screen[1] = height;
    }
    if (fog && (!program->fogSet || program->fogDensity != d.fogDensity || program->fogColour != d.fogColour)) {
        const uint32_t fc = d.fogColour;
        gl.glUniform1f(program->uFogDensity, d.fogDensity);
        gl.glUniform4f(program->uFogColour, unit(fc, 16), unit(fc, 8), unit(fc, 0), unit(fc, 24));
        program->fogDensity = d.fogDensity;
        program->fogColour = fc;
        program->fogSet = true;
    }
    if (all || d.fbo != o.fbo)
        gl.glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    if (all || std::memcmp(d.scissor, o.scissor, sizeof d.scissor) != 0)
        gl.glScissor(d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]);
    if (all || d.depthOn != o.depthOn || d.depthFunc != o.depthFunc) {
        if (d.depthOn) {
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_TRUE);
            gl.glDepthFunc(d.depthFunc);
        } else {
            gl.glDisable(GL_DEPTH_TEST);
        }
    }
    if (all || d.blend != o.blend) {
        if (d.blend)
            gl.glEnable(GL_BLEND);
        else
            gl.glDisable(GL_BLEND);
    }
    if (all || d.cull != o.cull) {
        if (d.cull) {
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(static_cast<GLenum>(d.cull));
        } else {
            gl.glDisable(GL_CULL_FACE);
        }
    }
    // The unit keeps the texture last bound (none known after a reset).
    d.texture = all ? 0 : o.texture;
    if (textured) {
        GlTexture &g = found->second;
        if (g.name != d.texture)
            gl.glBindTexture(GL_TEXTURE_2D, g.name);
        d.texture = g.name;
        // Each texture keeps its own filter settings: set only when they change.
        const bool linear = states[KARVEN_STATE_FILTER] == 1;
        const GLint mag = linear ? GL_LINEAR : GL_NEAREST;
        const GLint min = t->levels > 1 ? (linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                        : (linear ? GL_LINEAR : GL_NEAREST);
        const float bias = KDRV_float(KARVEN_STATE_MIPBIAS);
        if (g.magFilter != mag)
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g.magFilter = mag);
        if (g.minFilter != min)
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g.minFilter = min);
        if (!g.biasSet || g.bias != bias) {
            gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, g.bias = bias);
            g.biasSet = true;
        }
    }
    lastDraw = d;
    std::size_t bytes = batch.size() * sizeof(ClipVertex);
    GLint first = 0;
    void *to = nullptr;
    if (bytes <= STREAM_BYTES) {
        if (streamUsed + bytes > STREAM_BYTES) {
            gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(STREAM_BYTES), nullptr, GL_STREAM_DRAW);
            streamUsed = 0;
        }
        to = gl.glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(streamUsed), static_cast<GLsizeiptr>(bytes),
                                 GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    }
    if (to) {
        std::memcpy(to, batch.data(), bytes);
        gl.glUnmapBuffer(GL_ARRAY_BUFFER);
        first = static_cast<GLint>(streamUsed / sizeof(ClipVertex));
        streamUsed += bytes;
    } else {
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), batch.data(), GL_STREAM_DRAW);
        streamUsed = STREAM_BYTES;
    }
    gl.glDrawArrays(batchKind, first, static_cast<GLsizei>(batch.size()));
    batch.clear();
    invalidateShadows();
}

void add(GLenum kind, std::initializer_list<const ClipVertex *> vertices)
{
    if (!started || width == 0 || target == 0)
        return;
    for (const ClipVertex *v : vertices)
        if (!v)
            return;
    if (kind != batchKind)
        flush();
    batchKind = kind;
    for (const ClipVertex *v : vertices)
        batch.push_back(*v);
    if (batch.size() > 30000)
        flush();
}

unsigned number(const void *list, int i)
{
    if (states[KARVEN_STATE_INDEXWIDTH] == 2) {
        uint16_t n;
        std::memcpy(&n, static_cast<const char *>(list) + 2 * i, 2);
        return n;
    }
    uint32_t n;
    std::memcpy(&n, static_cast<const char *>(list) + 4 * i, 4);
    return n;
}

// ---------------------------------------------------------------- targets

void deleteTargets()
{
    forgetDrawState();
    GLuint fbos[2] = {hiddenFbo, displayFbo}, tex[3] = {hiddenColour, displayColour, depthTexture};
    gl.glDeleteFramebuffers(2, fbos);
    gl.glDeleteTextures(3, tex);
    hiddenFbo = displayFbo = hiddenColour = displayColour = depthTexture = 0;
}

GLuint colourTexture()
{
    GLuint t;
    gl.glGenTextures(1, &t);
    gl.glBindTexture(GL_TEXTURE_2D, t);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

bool makeTargets()
{
    forgetDrawState();
    deleteTargets();
    hiddenColour = colourTexture();
    displayColour = colourTexture();
    gl.glGenTextures(1, &depthTexture);
    gl.glBindTexture(GL_TEXTURE_2D, depthTexture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                    nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glGenFramebuffers(1, &hiddenFbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, hiddenFbo);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hiddenColour, 0);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    bool ok = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glGenFramebuffers(1, &displayFbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, displayFbo);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, displayColour, 0);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    ok = ok && gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return ok;
}

// Pixel layout of a window in memory: format, bytes per pixel, GL format
// and type.
struct Layout {
    int format, bpp;
    GLenum glFormat, glType;
};

Layout layoutOf(int window)
{
    if (window == 3)
        return Layout{KARVEN_FORMAT_8888, 4, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
    if (bits == 16)
        return Layout{KARVEN_FORMAT_565, 2, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    return Layout{KARVEN_FORMAT_8888, 4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
}

// 16-bit modes keep their colour in 8 bits a channel on the board and
// round it to 565 where the program sees it (locks, rectangles): Mesa's
// own 565 targets do not round each channel to nearest.
inline uint32_t to565(uint32_t argb)
{
    auto q = [](uint32_t v, uint32_t max) { return (v * max + 127) / 255; };
    return q(argb >> 16 & 0xFF, 31) << 11 | q(argb >> 8 & 0xFF, 63) << 5 | q(argb & 0xFF, 31);
}

inline uint32_t from565(uint32_t p)
{
    uint32_t r = p >> 11, g = p >> 5 & 63, b = p & 31;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Reads a window into its shadow (screen row order; depth as 24-bit values).
Shadow &readShadow(int window)
{
    forgetDrawState();
    Shadow &s = shadows[window];
    if (s.valid)
        return s;
    flush();
    Layout l = layoutOf(window);
    std::size_t glRow = static_cast<std::size_t>(width) * 4, row = static_cast<std::size_t>(width) * l.bpp;
    upside.resize(glRow * height);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, window == 1 ? displayFbo : hiddenFbo);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, l.glFormat, l.glType, upside.data());
    s.pixels.resize(row * height);
    for (int y = 0; y < height; y++) {
        const unsigned char *from = &upside[glRow * (height - 1 - y)];
        if (l.bpp == 4) {
            std::memcpy(&s.pixels[row * y], from, row);
            continue;
        }
        for (int x = 0; x < width; x++) {
            uint32_t argb;
            std::memcpy(&argb, from + 4 * x, 4);
            auto p = static_cast<uint16_t>(to565(argb));
            std::memcpy(&s.pixels[row * y + 2 * x], &p, 2);
        }
    }
    if (window == 3)
        for (std::size_t i = 0; i < s.pixels.size(); i += 4) {
            uint32_t d;
            std::memcpy(&d, &s.pixels[i], 4);
            d >>= 8;
            std::memcpy(&s.pixels[i], &d, 4);
        }
    s.valid = true;
    s.changed = false;
    return s;
}

// Writes rows [y0, y1) of a window's shadow back into its texture.
void writeShadow(int window, int y0, int y1)
{
    forgetDrawState();
    Shadow &s = shadows[window];
    Layout l = layoutOf(window);
    std::size_t glRow = static_cast<std::size_t>(width) * 4, row = static_cast<std::size_t>(width) * l.bpp;
    upside.resize(glRow * (y1 - y0));
    for (int y = y0; y < y1; y++) {
        unsigned char *to = &upside[glRow * (y1 - 1 - y)];
        if (l.bpp == 4) {
            std::memcpy(to, &s.pixels[row * y], row);
            continue;
        }
        for (int x = 0; x < width; x++) {
            uint16_t p;
            std::memcpy(&p, &s.pixels[row * y + 2 * x], 2);
            uint32_t argb = from565(p);
            std::memcpy(to + 4 * x, &argb, 4);
        }
    }
    if (window == 3)
        for (std::size_t i = 0; i < glRow * (y1 - y0); i += 4) {
            uint32_t d;
            std::memcpy(&d, &upside[i], 4);
            d = d << 8 | (d >> 16 & 0xFF);
            std::memcpy(&upside[i], &d, 4);
        }
    GLuint tex = window == 3 ? depthTexture : window == 1 ? displayColour : hiddenColour;
    gl.glBindTexture(GL_TEXTURE_2D, tex);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height - y1, width, y1 - y0, l.glFormat, l.glType, upside.data());
}

int current() { return target >= 1 && target <= 3 ? target : 0; }

} // namespace

EXPORT int KARVEN_window(int n);
EXPORT int KARVEN_clearwindow();

// ---------------------------------------------------------------- entries

EXPORT KarvenInfo *KARVEN_about()
{
    if (modes.empty() || width == 0) {
        KDRV_readmodes("KARVEN_GL_MODES", "320x240x16,320x240x32," KDRV_DEFAULT_MODES, modeBits, modes);
        KDRV_fillinfo(info, modes, 1, KARVEN_DEVICE_OPENGL, 64u << 20, "OpenGL");
        info.signature = KARVEN_SIGNATURE_ACCEL | 1;
    }
    return &info;
}

EXPORT int KARVEN_init()
{
    forgetDrawState();
    KARVEN_about();
    window = reinterpret_cast<SDL_Window *>(states[KARVEN_STATE_WINDOWHANDLE]);
    if (!states[KARVEN_STATE_HOST] || !window)
        return 0;
    if (!context) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
        context = SDL_GL_CreateContext(window);
        if (!context)
            return 0;
        dl_iterate_phdr(pinGlLibrary, nullptr);
        if (!loadFunctions() || !makeProgram()) {
            SDL_GL_DeleteContext(context);
            context = nullptr;
            return 0;
        }
    }
    SDL_GL_MakeCurrent(window, context);
    gl.glDisable(GL_DITHER);
    KDRV_resetstates();
    started = true;
    return 1;
}

EXPORT int KARVEN_setvideomode(int mode, int, int)
{
    forgetDrawState();
    KARVEN_about();
    if (!started || mode < 1 || mode >= static_cast<int>(modes.size()))
        return 0;
    const KarvenMode &m = modes[mode];
    width = m.width;
    height = m.height;
    bits = m.bits;
    if (states[KARVEN_STATE_FULLSCREEN])
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    else
        SDL_SetWindowSize(window, width, height);
    if (!makeTargets()) {
        width = height = 0;
        return 0;
    }
    batch.clear();
    invalidateShadows();
    clipRect[0] = clipRect[1] = 0;
    clipRect[2] = width;
    clipRect[3] = height;
    target = 2;
    for (int w = 1; w <= 3; w++) {
        KARVEN_window(w);
        KARVEN_clearwindow();
    }
    target = 2;
    KDRV_modechanged(mode);
    return 1;
}

EXPORT int KARVEN_restore()
{
    forgetDrawState();
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        for (auto &t : textures)
            gl.glDeleteTextures(1, &t.second.name);
        textures.clear();
        deleteTargets();
        gl.glDeleteBuffers(1, &vbo);
        gl.glDeleteVertexArrays(1, &vao);
        deletePrograms();
        vbo = vao = 0;
        streamUsed = STREAM_BYTES;
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    KDRV_treset();
    batch.clear();
    for (Shadow &s : shadows)
        s = Shadow{};
    std::vector<unsigned char>().swap(lockedCopy);
    std::vector<unsigned char>().swap(upside);
    started = false;
    width = height = bits = 0;
    target = 0;
    locked = false;
    return 1;
}

EXPORT int KARVEN_window(int n)
{
    if (n < 0 || n > 3)
        return 0;
    if (n != target)
        flush();
    target = n;
    return 1;
}

EXPORT KarvenLock *KARVEN_lockwindow()
{
    int w = current();
    if (locked || width == 0 || !w)
        return nullptr;
    Shadow &s = readShadow(w);
    Layout l = layoutOf(w);
    lockRecord = KarvenLock{s.pixels.data(), width * l.bpp, l.format, width, height};
    lockedCopy = s.pixels;
    s.changed = true;
    locked = true;
    lockedWindow = w;
    return &lockRecord;
}

EXPORT int KARVEN_unlockwindow(KarvenLock *lock)
{
    if (!locked || lock != &lockRecord)
        return 0;
    locked = false;
    Shadow &s = shadows[lockedWindow];
    if (s.changed) {
        // The rows from the first changed to the last go back.
        std::size_t row = s.pixels.size() / static_cast<std::size_t>(height);
        int y0 = 0, y1 = height;
        if (lockedCopy.size() == s.pixels.size()) {
            while (y0 < height && std::memcmp(&s.pixels[row * y0], &lockedCopy[row * y0], row) == 0)
                y0++;
            while (y1 > y0 && std::memcmp(&s.pixels[row * (y1 - 1)], &lockedCopy[row * (y1 - 1)], row) == 0)
                y1--;
        }
        if (y1 > y0)
            writeShadow(lockedWindow, y0, y1);
        s.changed = false;
    }
    return 1;
}

EXPORT int KARVEN_clearwindow()
{
    forgetDrawState();
    int w = current();
    if (!started || width == 0 || !w)
        return 0;
    flush();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, w == 1 ? displayFbo : hiddenFbo);
    gl.glEnable(GL_SCISSOR_TEST);
    int x0 = std::max(0, clipRect[0]), y0 = std::max(0, clipRect[1]);
    int x1 = std::min(width, clipRect[2]), y1 = std::min(height, clipRect[3]);
    gl.glScissor(x0, height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    if (w == 3) {
        gl.glDepthMask(GL_TRUE);
        gl.glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        auto c = static_cast<uint32_t>(states[KARVEN_STATE_CLEARCOLOUR]);
        gl.glClearColor(unit(c, 16), unit(c, 8), unit(c, 0), unit(c, 24));
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    invalidateShadows();
    return 1;
}

EXPORT int KARVEN_flushwindow()
{
    flush();
    return 1;
}

EXPORT int KARVEN_pageflip()
{
    forgetDrawState();
    if (!started || width == 0)
        return 0;
    flush();
    gl.glDisable(GL_SCISSOR_TEST);
    int ww = width, wh = height;
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, hiddenFbo);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bool hold = states[KARVEN_STATE_SUSPEND] == 1 && states[KARVEN_STATE_PRESENT] == 0;
    if (!hold)
        SDL_GL_SwapWindow(window);
    // The hidden and display windows change places, as the software
    // driver's do: no copy of the picture (a full-screen pass for Mesa's
    // software GL).
    std::swap(hiddenFbo, displayFbo);
    std::swap(hiddenColour, displayColour);
    std::swap(shadows[1], shadows[2]);
    auto *host = reinterpret_cast<const KarvenHostServices *>(states[KARVEN_STATE_HOST]);
    if (host && host->poll)
        host->poll();
    return 1;
}

EXPORT int KARVEN_sync(int n)
{
    flush();
    if (n == 0 && started)
        gl.glFinish();
    return 1;
}

EXPORT int KARVEN_clip(int x0, int y0, int x1, int y1)
{
    flush();
    clipRect[0] = x0;
    clipRect[1] = y0;
    clipRect[2] = x1;
    clipRect[3] = y1;
    return 1;
}

namespace {

int copyRect(int x, int y, int w, int h, void *pixels, int pitch, bool read)
{
    int win = current();
    if (!started || width == 0 || !win || !pixels || x < 0 || y < 0 || w < 0 || h < 0 || x > width - w ||
        y > height - h)
        return 0;
    Shadow &s = readShadow(win);
    int r = KDRV_copyrect(s.pixels.data(), width, height, layoutOf(win).bpp, x, y, w, h, pixels, pitch, read);
    if (r && !read && h > 0)
        writeShadow(win, y, y + h);
    return r;
}

} // namespace

EXPORT int KARVEN_readrect(int x, int y, int w, int h, void *pixels, int pitch)
{
    return copyRect(x, y, w, h, pixels, pitch, true);
}

EXPORT int KARVEN_writerect(int x, int y, int w, int h, void *pixels, int pitch)
{
    return copyRect(x, y, w, h, pixels, pitch, false);
}

EXPORT int KARVEN_setstate(int state, std::intptr_t value)
{
    if (!KDRV_accepts(state, value))
        return 0;
    if (state != KARVEN_STATE_MESHCOMMAND && states[state] != value)
        flush();
    KDRV_store(state, value);
    if (state == KARVEN_STATE_VSYNC && context)
        SDL_GL_SetSwapInterval(value ? 1 : 0);
    if (state == KARVEN_STATE_MESHCOMMAND && value) {
        const auto *m = reinterpret_cast<const KarvenMeshCommand *>(value);
        if (m->kind != KARVEN_MESHCOMMAND_KIND || m->size != KARVEN_MESHCOMMAND_SIZE || !m->vertices || !m->indices)
            return 0;
        for (int i = 0; i + 2 < m->indexCount; i += 3) {
            uint16_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
            if (a < m->vertexCount && b < m->vertexCount && c < m->vertexCount)
                add(GL_TRIANGLES, {m->vertices + a, m->vertices + b, m->vertices + c});
        }
    }
    return 1;
}

EXPORT std::intptr_t KARVEN_getstate(int state)
{
    if (state == KARVEN_STATE_DEVICEREADY)
        return 1;
    if (state == KARVEN_STATE_TEXTUREFREE)
        return static_cast<std::intptr_t>(KDRV_freebytes());
    return state >= 0 && state < KARVEN_STATE_COUNT ? states[state] : 0;
}

EXPORT std::intptr_t KARVEN_talloc(int w, int h, int format, int clut, int mip)
{
    forgetDrawState();
    KARVEN_about();
    if (!context)
        return 0;
    std::intptr_t handle = KDRV_talloc(w, h, format, clut, mip);
    if (!handle)
        return 0;
    const KdrvTexture *t = KDRV_texture(handle);
    GLuint name;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels - 1);
    textures[handle] = GlTexture{name, 0, 0, 0.0f, false};
    return handle;
}

// Texels go through the shared conversion into ARGB8888 (exact widenings of
// every offered format) and are stored as RGBA8 with their mip levels.
EXPORT int KARVEN_tupdate(std::intptr_t handle, const void *texels, const void *palette)
{
    forgetDrawState();
    auto found = textures.find(handle);
    if (found == textures.end() || !KDRV_tupdate(handle, texels, palette, true))
        return 0;
    flush();
    KdrvTexture *t = KDRV_texture(handle);
    gl.glBindTexture(GL_TEXTURE_2D, found->second.name);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int i = 0; i < t->levels; i++) {
        int w = std::max(1, t->width >> i), h = std::max(1, t->height >> i);
        gl.glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        &t->argb[t->offset[i]]);
    }
    // The shared store is not needed once GL has the texels.
    std::vector<uint32_t>().swap(t->argb);
    t->argb.push_back(0);
    return 1;
}

EXPORT int KARVEN_tupdaterect(std::intptr_t, int, int, int, int, const void *) { return 0; }

EXPORT int KARVEN_settexture(std::intptr_t handle)
{
    if (handle != 0 && !KDRV_texture(handle))
        handle = 0;
    if (handle != states[KARVEN_STATE_TEXTURE])
        flush();
    states[KARVEN_STATE_TEXTURE] = handle;
    return 1;
}

EXPORT int KARVEN_tfree(std::intptr_t handle)
{
    forgetDrawState();
    auto found = textures.find(handle);
    if (found == textures.end())
        return 0;
    flush();
    gl.glDeleteTextures(1, &found->second.name);
    textures.erase(found);
    if (states[KARVEN_STATE_TEXTURE] == handle)
        states[KARVEN_STATE_TEXTURE] = 0;
    return KDRV_tfree(handle);
}

EXPORT int KARVEN_treset()
{
    forgetDrawState();
    flush();
    for (auto &t : textures)
        gl.glDeleteTextures(1, &t.second.name);
    textures.clear();
    KDRV_treset();
    states[KARVEN_STATE_TEXTURE] = 0;
    return 1;
}

EXPORT int KARVEN_is() { return 1; }
EXPORT int KARVEN_selectdisplay(int) { return 1; }

EXPORT int KARVEN_drawpoint(const ClipVertex *a)
{
    add(GL_POINTS, {a});
    return 1;
}

EXPORT int KARVEN_drawsprite(const ClipVertex *a) { return KARVEN_drawpoint(a); }

EXPORT int KARVEN_drawline(const ClipVertex *a, const ClipVertex *b)
{
    add(GL_LINES, {a, b});
    return 1;
}

EXPORT int KARVEN_drawtri(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c)
{
    add(GL_TRIANGLES, {a, b, c});
    return 1;
}

EXPORT int KARVEN_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d)
{
    add(GL_TRIANGLES, {a, b, c, a, c, d});
    return 1;
}

#define MESH_CHECK                                                                                                   \
    if (count <= 0 || !v || !list)                                                                                   \
        return 0;

EXPORT int KARVEN_drawtrimesh(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++)
        add(GL_TRIANGLES, {v + number(list, 3 * i), v + number(list, 3 * i + 1), v + number(list, 3 * i + 2)});
    return 1;
}

EXPORT int KARVEN_drawquadmesh(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++) {
        const ClipVertex *a = v + number(list, 4 * i), *b = v + number(list, 4 * i + 1),
                         *c = v + number(list, 4 * i + 2), *d = v + number(list, 4 * i + 3);
        add(GL_TRIANGLES, {a, b, c, a, c, d});
    }
    return 1;
}

EXPORT int KARVEN_drawtrifan(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++)
        add(GL_TRIANGLES, {v + number(list, 0), v + number(list, i + 1), v + number(list, i + 2)});
    return 1;
}

EXPORT int KARVEN_drawtristrip(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++) {
        const ClipVertex *a = v + number(list, i), *b = v + number(list, i + 1), *c = v + number(list, i + 2);
        if (i & 1)
            add(GL_TRIANGLES, {b, a, c});
        else
            add(GL_TRIANGLES, {a, b, c});
    }
    return 1;
}

EXPORT int KARVEN_drawlinemesh(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++)
        add(GL_LINES, {v + number(list, 2 * i), v + number(list, 2 * i + 1)});
    return 1;
}

EXPORT int KARVEN_drawlinestrip(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++)
        add(GL_LINES, {v + number(list, i), v + number(list, i + 1)});
    return 1;
}

EXPORT int KARVEN_drawpointmesh(int count, const ClipVertex *v, const void *list)
{
    MESH_CHECK
    for (int i = 0; i < count; i++)
        add(GL_POINTS, {v + number(list, i)});
    return 1;
}

EXPORT int KARVEN_drawspritemesh(int count, const ClipVertex *v, const void *list)
{
    return KARVEN_drawpointmesh(count, v, list);
}
