/*
 * Builds one GLSL program that takes over the whole texture cascade when a stage is a
 * bump-environment map, and feeds it the Direct3D state of each draw. Compile loads the GL entry
 * points into the shared g_gl table, builds the program and looks up its uniforms; the other
 * methods that call through g_gl depend on that having succeeded. For a draw, Needed decides
 * whether the program applies, Use binds it and uploads the stage state, and Stop returns to fixed
 * function. Textures, matrices, lights, material and fog parameters are not passed in: the shaders
 * read them from the current OpenGL state, so that must be set up for the draw too.
 */
#include "platform/d3d8/d3d8_gl_bump.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {

// Entry points fetched at run time through SDL. Load has to run with a GL context current, because
// the addresses may depend on the context. It succeeds only when all pointers are found, so code
// past that check can call them without testing each one.
struct ShaderEntryPoints {
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM1IVPROC Uniform1iv = nullptr;
  PFNGLUNIFORM4FVPROC Uniform4fv = nullptr;

  bool Load() {
    auto get = [](const char* n) { return SDL_GL_GetProcAddress(n); };
// The macro stringizes the member name, so CreateShader asks for "glCreateShader", and decltype
// gives the cast the member's own type. A new entry point needs a member, a line here and a term
// in the return expression below.
#define SKEL_GL(name) name = reinterpret_cast<decltype(name)>(get("gl" #name))
    SKEL_GL(CreateShader); SKEL_GL(ShaderSource); SKEL_GL(CompileShader); SKEL_GL(GetShaderiv);
    SKEL_GL(DeleteShader); SKEL_GL(CreateProgram); SKEL_GL(AttachShader); SKEL_GL(LinkProgram);
    SKEL_GL(GetProgramiv); SKEL_GL(DeleteProgram); SKEL_GL(UseProgram); SKEL_GL(GetUniformLocation);
    SKEL_GL(Uniform1i); SKEL_GL(Uniform1iv); SKEL_GL(Uniform4fv);
#undef SKEL_GL
    return CreateShader && ShaderSource && CompileShader && GetShaderiv && DeleteShader && CreateProgram &&
           AttachShader && LinkProgram && GetProgramiv && DeleteProgram && UseProgram && GetUniformLocation &&
           Uniform1i && Uniform1iv && Uniform4fv;
  }
};
ShaderEntryPoints g_gl;

// Works in eye space, where OpenGL already keeps light positions, so they are compared with eye
// directly. Pretransformed vertices skip coordinate generation whatever uTexGen holds. Reflection
// mirrors the unit eye vector about the normal: u = (0,0,-1) with n = (0,0,1) gives (0,0,1). The
// light loop has a constant bound of 8 and leaves early at uLightCount, so lights are read from
// slot 0 upwards. Texture matrices apply after generation, as in the fixed pipeline.
const char* kVertex = R"(#version 120
uniform int uTexGen[4];      // 0 vertex coordinates, 1 camera-space normal, 2 position, 3 reflection
uniform bool uPretransformed;
uniform bool uLighting;
uniform bool uDiffuseVertex, uAmbientVertex;
uniform int uLightCount;
varying vec4 vDiffuse;
varying vec4 gl_TexCoord[4];

vec4 Coord(int gen, vec4 given, vec4 eye, vec3 n) {
  if (uPretransformed || gen == 0) return given;
  if (gen == 1) return vec4(n, 1.0);
  if (gen == 2) return vec4(eye.xyz, 1.0);
  vec3 u = normalize(eye.xyz);
  return vec4(u - 2.0 * n * dot(n, u), 1.0);
}

void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  gl_Position = gl_ProjectionMatrix * eye;
  vec3 n = normalize(gl_NormalMatrix * gl_Normal);
  if (uLighting) {
    vec4 diffuse = uDiffuseVertex ? gl_Color : gl_FrontMaterial.diffuse;
    vec4 ambient = uAmbientVertex ? gl_Color : gl_FrontMaterial.ambient;
    vec3 c = gl_FrontMaterial.emission.rgb + ambient.rgb * gl_LightModel.ambient.rgb;
    for (int i = 0; i < 8; ++i) {
      if (i >= uLightCount) break;
      vec3 l;
      float att = 1.0;
      if (gl_LightSource[i].position.w == 0.0) {
        l = normalize(gl_LightSource[i].position.xyz);
      } else {
        vec3 d = gl_LightSource[i].position.xyz - eye.xyz;
        float dist = length(d);
        l = d / max(dist, 1e-6);
        att = 1.0 / max(gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * dist +
                        gl_LightSource[i].quadraticAttenuation * dist * dist, 1e-6);
      }
      c += att * (ambient.rgb * gl_LightSource[i].ambient.rgb +
                  diffuse.rgb * gl_LightSource[i].diffuse.rgb * max(dot(n, l), 0.0));
    }
    vDiffuse = vec4(clamp(c, 0.0, 1.0), diffuse.a);
  } else {
    vDiffuse = gl_Color;
  }
  gl_TexCoord[0] = gl_TextureMatrix[0] * Coord(uTexGen[0], gl_MultiTexCoord0, eye, n);
  gl_TexCoord[1] = gl_TextureMatrix[1] * Coord(uTexGen[1], gl_MultiTexCoord1, eye, n);
  gl_TexCoord[2] = gl_TextureMatrix[2] * Coord(uTexGen[2], gl_MultiTexCoord2, eye, n);
  gl_TexCoord[3] = gl_TextureMatrix[3] * Coord(uTexGen[3], gl_MultiTexCoord3, eye, n);
  gl_FogFragCoord = abs(eye.z);
}
)";

// The numbers compared in Op and main are the raw D3DTOP values that Use passes through, so they
// can't be renumbered here alone. offset and lum last for one stage: a bump stage sets them, the
// next stage samples and scales with them, then they are reset. Red 192 and green 128 with a
// matrix of 0.1, 0, 0, 0.1 give d = (0.5, 0) and shift the next stage by 0.05 in s. The division
// by q comes before the offset is added, so the offset is not divided. cur starts as the diffuse
// colour, which is what CURRENT means in stage 0.
const char* kFragment = R"(#version 120
uniform sampler2D uTex0, uTex1, uTex2, uTex3;
uniform int uStageCount;
uniform int uColorOp[4], uColorArg1[4], uColorArg2[4], uAlphaOp[4], uAlphaArg1[4], uAlphaArg2[4];
uniform vec4 uBumpMat[4];    // 00, 01, 10, 11 of each stage
uniform vec4 uLum[4];        // luminance scale and offset of each stage
uniform vec4 uTFactor;
uniform bool uFog;
uniform int uFogMode;
varying vec4 vDiffuse;
varying vec4 gl_TexCoord[4];

vec4 Arg(int a, vec4 tex, vec4 cur) {
  int sel = a - (a / 16) * 16;
  vec4 v = sel == 0 ? vDiffuse : sel == 1 ? cur : sel == 2 ? tex : sel == 3 ? uTFactor : vec4(0.0);
  if (mod(float(a / 16), 2.0) >= 1.0) v = vec4(1.0) - v;   // complement
  if (mod(float(a / 32), 2.0) >= 1.0) v = vec4(v.a);       // alpha replicate
  return v;
}

vec4 Op(int op, vec4 a, vec4 b, vec4 tex, vec4 cur) {
  if (op == 2) return a;
  if (op == 3) return b;
  if (op == 4) return a * b;
  if (op == 5) return 2.0 * a * b;
  if (op == 6) return 4.0 * a * b;
  if (op == 7) return a + b;
  if (op == 8) return a + b - 0.5;
  if (op == 9) return 2.0 * (a + b - 0.5);
  if (op == 10) return a - b;
  if (op == 11) return a + b - a * b;
  if (op == 12) return mix(b, a, vDiffuse.a);
  if (op == 13) return mix(b, a, tex.a);
  if (op == 14) return mix(b, a, uTFactor.a);
  if (op == 16) return mix(b, a, cur.a);
  if (op == 1) return cur;
  return a;
}

vec4 Sample(int i, vec2 uv) {
  if (i == 0) return texture2D(uTex0, uv);
  if (i == 1) return texture2D(uTex1, uv);
  if (i == 2) return texture2D(uTex2, uv);
  return texture2D(uTex3, uv);
}

void main() {
  vec4 cur = vDiffuse;
  vec2 offset = vec2(0.0);
  float lum = 1.0;
  for (int i = 0; i < 4; ++i) {
    if (i >= uStageCount) break;
    vec4 tc = gl_TexCoord[i];
    vec2 uv = tc.st / (tc.q != 0.0 ? tc.q : 1.0) + offset;
    vec4 tex = Sample(i, uv);
    if (uColorOp[i] == 22 || uColorOp[i] == 23) {
      // Bump stage: du, dv (and the luminance) for the next stage; the colour passes through.
      vec2 d = (tex.rg * 255.0 - 128.0) / 128.0;
      vec4 m = uBumpMat[i];
      offset = vec2(m.x * d.x + m.z * d.y, m.y * d.x + m.w * d.y);
      lum = uColorOp[i] == 23 ? clamp(tex.b * uLum[i].x + uLum[i].y, 0.0, 1.0) : 1.0;
      continue;
    }
    tex.rgb *= lum;
    offset = vec2(0.0);
    lum = 1.0;
    vec4 c = Op(uColorOp[i], Arg(uColorArg1[i], tex, cur), Arg(uColorArg2[i], tex, cur), tex, cur);
    vec4 a = Op(uAlphaOp[i], Arg(uAlphaArg1[i], tex, cur), Arg(uAlphaArg2[i], tex, cur), tex, cur);
    cur = clamp(vec4(c.rgb, a.a), 0.0, 1.0);
  }
  if (uFog) {
    float z = gl_FogFragCoord;
    float f = uFogMode == 1 ? exp(-gl_Fog.density * z)
            : uFogMode == 2 ? exp(-(gl_Fog.density * z) * (gl_Fog.density * z))
                            : (gl_Fog.end - z) * gl_Fog.scale;
    cur.rgb = mix(gl_Fog.color.rgb, cur.rgb, clamp(f, 0.0, 1.0));
  }
  gl_FragColor = cur;
}
)";

// Returns 0 on failure and deletes the shader object first, so the caller owns a shader only when
// the result is nonzero.
GLuint CompileOne(GLenum kind, const char* src) {
  GLuint s = g_gl.CreateShader(kind);
  if (!s) return 0;
  g_gl.ShaderSource(s, 1, &src, nullptr);
  g_gl.CompileShader(s);
  GLint ok = 0;
  g_gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    g_gl.DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool BumpProgram::Compile() {
  // Compiling again replaces the old program; without this its GL object would leak when program_
  // is overwritten.
  Destroy();
  if (!g_gl.Load()) return false;
  // Errors left by earlier GL calls are drained here, so that the glGetError at the end reports
  // only what this method caused.
  while (glGetError() != GL_NO_ERROR) {}
  GLuint vs = CompileOne(GL_VERTEX_SHADER, kVertex);
  // Each step runs only if the one before produced an object. A failure anywhere leaves the later
  // names and linked at 0, and the single cleanup path below handles every case.
  GLuint fs = vs ? CompileOne(GL_FRAGMENT_SHADER, kFragment) : 0;
  GLuint p = fs ? g_gl.CreateProgram() : 0;
  GLint linked = 0;
  if (p) {
    g_gl.AttachShader(p, vs);
    g_gl.AttachShader(p, fs);
    g_gl.LinkProgram(p);
    g_gl.GetProgramiv(p, GL_LINK_STATUS, &linked);
  }
  // A deleted shader that is attached stays alive until its program goes, so these can be released
  // now whether or not the link worked.
  if (vs) g_gl.DeleteShader(vs);
  if (fs) g_gl.DeleteShader(fs);
  if (!linked) {
    if (p) g_gl.DeleteProgram(p);
    while (glGetError() != GL_NO_ERROR) {}
    return false;
  }
  // Stored before the uniform lookups so that Destroy in the final return can find the program and
  // delete it.
  program_ = p;
  // A uniform the GLSL compiler dropped as unused yields -1, and glUniform calls ignore location
  // -1, so no lookup needs checking.
  auto loc = [p](const char* n) { return g_gl.GetUniformLocation(p, n); };
  uColorOp_ = loc("uColorOp");
  uColorArg1_ = loc("uColorArg1");
  uColorArg2_ = loc("uColorArg2");
  uAlphaOp_ = loc("uAlphaOp");
  uAlphaArg1_ = loc("uAlphaArg1");
  uAlphaArg2_ = loc("uAlphaArg2");
  uBumpMat_ = loc("uBumpMat");
  uLum_ = loc("uLum");
  uTexGen_ = loc("uTexGen");
  uStageCount_ = loc("uStageCount");
  uTFactor_ = loc("uTFactor");
  uLighting_ = loc("uLighting");
  uDiffuseVertex_ = loc("uDiffuseVertex");
  uAmbientVertex_ = loc("uAmbientVertex");
  uLightCount_ = loc("uLightCount");
  uFog_ = loc("uFog");
  uFogMode_ = loc("uFogMode");
  uPretransformed_ = loc("uPretransformed");
  // glUniform writes to the program in use, so it is bound for the sampler setup and released
  // afterwards. Sampler i reads texture unit i, the unit on which ApplyStages binds stage i. These
  // values stay with the program, so Use need not repeat them.
  g_gl.UseProgram(p);
  const char* samplers[kStages] = {"uTex0", "uTex1", "uTex2", "uTex3"};
  for (int i = 0; i < kStages; ++i) g_gl.Uniform1i(loc(samplers[i]), i);
  g_gl.UseProgram(0);
  // On an error the comma expression destroys the program and then yields false, so Ready() agrees
  // with the returned result.
  return glGetError() == GL_NO_ERROR || (Destroy(), false);
}

// Stages are scanned in order, and the first disabled one ends the search: MODULATE, DISABLE,
// BUMPENVMAP gives false because the third stage never runs. Stages beyond kStages are not
// examined, since the program can't combine them.
bool BumpProgram::Needed(const DWORD stages[][D3D_TSS_COUNT], int units) {
  for (int i = 0; i < std::min(units, kStages); ++i) {
    DWORD op = stages[i][D3DTSS_COLOROP];
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE) return true;
  }
  return false;
}

// Needs a successful Compile and, when units is above 0, a valid stages pointer. The program stays
// bound on return, so the draw must follow and Stop must come before any fixed-function draw.
void BumpProgram::Use(const Inputs& in) {
  int count = 0;
  // The arrays are zeroed and uploaded at full length each time. Entries past count are never
  // read, because the fragment loop stops at uStageCount.
  GLint colorOp[kStages] = {}, colorArg1[kStages] = {}, colorArg2[kStages] = {}, alphaOp[kStages] = {},
        alphaArg1[kStages] = {}, alphaArg2[kStages] = {}, texGen[kStages] = {};
  float mat[kStages * 4] = {}, lum[kStages * 4] = {};
  for (int i = 0; i < std::min(in.units, kStages); ++i) {
    const DWORD* t = in.stages[i];
    if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    colorOp[i] = static_cast<GLint>(t[D3DTSS_COLOROP]);
    // The mask keeps the source selector in the low four bits plus the complement (0x10) and
    // alpha-replicate (0x20) flags, which the shader's Arg takes apart. 0x12 becomes selector 2
    // with complement, so one minus the texture.
    colorArg1[i] = static_cast<GLint>(t[D3DTSS_COLORARG1] & 0x3F);
    colorArg2[i] = static_cast<GLint>(t[D3DTSS_COLORARG2] & 0x3F);
    // An alpha operation left disabled under an active colour keeps the current alpha.
    alphaOp[i] = static_cast<GLint>(t[D3DTSS_ALPHAOP]);
    alphaArg1[i] = static_cast<GLint>(t[D3DTSS_ALPHAARG1] & 0x3F);
    alphaArg2[i] = static_cast<GLint>(t[D3DTSS_ALPHAARG2] & 0x3F);
    // Only the generation mode in the high half is needed. The coordinate set in the low half is
    // settled in SetupDraw, which points unit i's array at that set, so the shader can read
    // gl_MultiTexCoord i for stage i.
    DWORD gen = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    texGen[i] = gen == D3DTSS_TCI_CAMERASPACENORMAL ? 1 : gen == D3DTSS_TCI_CAMERASPACEPOSITION ? 2
              : gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ? 3 : 0;
    // Direct3D keeps these floats as bit patterns in DWORDs, so they are copied, not converted.
    // The loop relies on the four BUMPENVMAT state numbers being consecutive and fills x, y, z, w
    // in the order 00, 01, 10, 11.
    for (int k = 0; k < 4; ++k) {
      DWORD bits = t[D3DTSS_BUMPENVMAT00 + k];
      std::memcpy(&mat[i * 4 + k], &bits, 4);
    }
    // Scale goes to x and offset to y of the stage's vector; z and w stay 0 and are not read.
    std::memcpy(&lum[i * 4 + 0], &t[D3DTSS_BUMPENVLSCALE], 4);
    std::memcpy(&lum[i * 4 + 1], &t[D3DTSS_BUMPENVLOFFSET], 4);
    ++count;
  }
  // Must come before the uniform calls, which act on the program in use.
  g_gl.UseProgram(program_);
  g_gl.Uniform1i(uStageCount_, count);
  g_gl.Uniform1iv(uColorOp_, kStages, colorOp);
  g_gl.Uniform1iv(uColorArg1_, kStages, colorArg1);
  g_gl.Uniform1iv(uColorArg2_, kStages, colorArg2);
  g_gl.Uniform1iv(uAlphaOp_, kStages, alphaOp);
  g_gl.Uniform1iv(uAlphaArg1_, kStages, alphaArg1);
  g_gl.Uniform1iv(uAlphaArg2_, kStages, alphaArg2);
  g_gl.Uniform1iv(uTexGen_, kStages, texGen);
  g_gl.Uniform4fv(uBumpMat_, kStages, mat);
  g_gl.Uniform4fv(uLum_, kStages, lum);
  g_gl.Uniform4fv(uTFactor_, 1, in.textureFactor);
  // GLSL bool uniforms are set through the integer call: 0 is false and anything else true.
  g_gl.Uniform1i(uPretransformed_, in.pretransformed);
  g_gl.Uniform1i(uLighting_, in.lighting);
  g_gl.Uniform1i(uDiffuseVertex_, in.diffuseFromVertex);
  g_gl.Uniform1i(uAmbientVertex_, in.ambientFromVertex);
  g_gl.Uniform1i(uLightCount_, in.lightCount);
  g_gl.Uniform1i(uFog_, in.fog);
  g_gl.Uniform1i(uFogMode_, in.fogMode);
}

void BumpProgram::Stop() { g_gl.UseProgram(0); }

// Does nothing to GL when no program exists, so it can run before the first Compile, when the g_gl
// pointers are still null. With a program to delete, its context must be current.
void BumpProgram::Destroy() {
  if (program_) {
    g_gl.UseProgram(0);
    g_gl.DeleteProgram(program_);
  }
  program_ = 0;
}
