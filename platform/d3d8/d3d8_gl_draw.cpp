// The OpenGL device's drawing: the texture stages as combiners (or the bump program), the
// transforms, lights and vertex arrays of a draw.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/d3d8_gl_internal.h"

namespace gl_device {

// Maps a Direct3D argument to a combiner source. CURRENT in stage 0 means the diffuse colour, as
// no earlier stage exists. TFACTOR becomes GL_CONSTANT, which is the environment colour of each
// unit separately, so ApplyStages has to set it on every active unit.
GLenum CombineSource(DWORD arg, DWORD stage) {
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: return GL_PRIMARY_COLOR;
    case D3DTA_CURRENT: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    default: return GL_PRIMARY_COLOR;  // specular and temp have no combiner source
  }
}

// The two modifier flags combine into one of four operands: TEXTURE with COMPLEMENT and
// ALPHAREPLICATE reads one minus the texture's alpha in all three channels.
GLenum ColorOperand(DWORD arg) {
  bool inv = arg & D3DTA_COMPLEMENT, alpha = arg & D3DTA_ALPHAREPLICATE;
  if (alpha) return inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  return inv ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// An alpha combiner accepts only alpha operands, so ALPHAREPLICATE changes nothing here and is not
// tested.
GLenum AlphaOperand(DWORD arg) { return (arg & D3DTA_COMPLEMENT) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA; }

// One combiner (colour or alpha) of a stage.
void SetCombiner(bool alpha, DWORD op, DWORD a1, DWORD a2, DWORD stage) {
  GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                         GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
  const GLenum opnd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                          GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                          GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
  // Sets source and operand i together. Both persist in the texture unit, so an operation has to
  // write each argument it uses.
  auto arg = [&](int i, DWORD a) {
    glTexEnvi(GL_TEXTURE_ENV, src[i], static_cast<GLint>(CombineSource(a, stage)));
    glTexEnvi(GL_TEXTURE_ENV, opnd[i], static_cast<GLint>(alpha ? AlphaOperand(a) : ColorOperand(a)));
  };
  // GL_INTERPOLATE computes arg0 * arg2 + arg1 * (1 - arg2). With a1 and a2 in the first two
  // places and an alpha in the third, a1 is weighted by that alpha: 0.25 gives a quarter of a1 and
  // three quarters of a2.
  auto blend = [&](GLenum third, bool invert) {
    glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
    arg(0, a1);
    arg(1, a2);
    glTexEnvi(GL_TEXTURE_ENV, src[2], static_cast<GLint>(third));
    glTexEnvi(GL_TEXTURE_ENV, opnd[2], invert ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
  };
  float scale = 1;
  switch (op) {
    case D3DTOP_SELECTARG2: glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE); arg(0, a2); break;
    // The 4X case sets the scale to 4 and falls through; the 2X case raises it only when it is
    // still 1, so 4 survives. All three then share the plain modulate setup.
    case D3DTOP_MODULATE4X: scale = 4; [[fallthrough]];
    case D3DTOP_MODULATE2X: if (scale == 1) scale = 2; [[fallthrough]];
    case D3DTOP_MODULATE: glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE); arg(0, a1); arg(1, a2); break;
    case D3DTOP_ADD: glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD); arg(0, a1); arg(1, a2); break;
    // The scale applies after the signed add, giving 2 * (a1 + a2 - 0.5).
    case D3DTOP_ADDSIGNED2X: scale = 2; [[fallthrough]];
    case D3DTOP_ADDSIGNED: glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD_SIGNED); arg(0, a1); arg(1, a2); break;
    case D3DTOP_SUBTRACT: glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT); arg(0, a1); arg(1, a2); break;
    case D3DTOP_BLENDDIFFUSEALPHA: blend(GL_PRIMARY_COLOR, false); break;
    case D3DTOP_BLENDTEXTUREALPHA: blend(GL_TEXTURE, false); break;
    case D3DTOP_BLENDFACTORALPHA: blend(GL_CONSTANT, false); break;
    case D3DTOP_BLENDCURRENTALPHA: blend(stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS, false); break;
    // GL_DOT3_RGBA exists only for the colour combiner and writes its result to alpha as well. As
    // an alpha operation, the dot product falls through and keeps the current alpha.
    case D3DTOP_DOTPRODUCT3:
      if (!alpha) {
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_DOT3_RGBA);
        arg(0, a1);
        arg(1, a2);
        break;
      }
      [[fallthrough]];
    case D3DTOP_DISABLE:  // alpha disabled under an active colour op: keep the current alpha
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, D3DTA_CURRENT);
      break;
    default:  // SELECTARG1 and the operations this device does not blend
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, a1);
      break;
  }
  // Written for every operation, including those with scale 1; otherwise a 2X or 4X from an
  // earlier draw would stay in the unit.
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// Anything from LINEAR upwards, so anisotropic too, counts as linear. A texture with a single
// level must not get a mipmap filter, because OpenGL would treat it as incomplete and not sample
// it. LINEAR with mip POINT gives GL_LINEAR_MIPMAP_NEAREST.
GLenum MinFilter(DWORD minf, DWORD mipf, bool hasMips) {
  bool lin = minf >= D3DTEXF_LINEAR;
  if (!hasMips || mipf == D3DTEXF_NONE) return lin ? GL_LINEAR : GL_NEAREST;
  if (mipf == D3DTEXF_POINT) return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// The texture transform as OpenGL applies it to (s, t, r, q). Two-component coordinates are
// extended to (u, v, 1) by Direct3D, so their translation is the matrix's third row.
void LoadTextureMatrix(const D3DMATRIX& d, DWORD flags, bool twoComponentInput) {
  float m[16];
  std::memcpy(m, &d, sizeof m);
  // OpenGL extends (u, v) to (u, v, 0, 1), so the row Direct3D multiplies by 1 has to move to the
  // fourth place. A shift of 0.25 in _31 goes from m[8] to m[12] and then adds 0.25 to s.
  if (twoComponentInput) {
    for (int c = 0; c < 4; ++c) {
      m[12 + c] = m[8 + c];
      m[8 + c] = 0;
    }
  }
  DWORD count = flags & 0xFF;
  // Direct3D divides by the last of count components, OpenGL by q, so that column is copied into
  // the q column: count 3 copies column 2 to column 3, and count 4 copies it onto itself. This
  // follows the row move above so that the moved translation is included.
  if (flags & D3DTTFF_PROJECTED && count >= 2 && count <= 4) {
    for (int r = 0; r < 4; ++r) m[r * 4 + 3] = m[r * 4 + (count - 1)];
  } else {
    // Without projection, q passes through unchanged, so stray values in the matrix's last column
    // can't cause a division.
    for (int r = 0; r < 4; ++r) m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
  }
  glLoadMatrixf(m);
}

// Sets up each unit's texture, combiners, coordinate generation and matrix. The bump program
// ignores the combiners and generation modes but uses the bound textures and texture matrices, so
// this runs for its draws as well.
void GLDevice::ApplyStages(bool tl, UINT texCount, const UINT* texSizes) {
  float tfactor[4];
  ColorToFloats(state_.renderStates[D3DRS_TEXTUREFACTOR], tfactor);
  bool ended = false;
  for (int i = 0; i < units_; ++i) {
    const DWORD* t = state_.stageStates[i];
    gl_.ActiveTexture(GL_TEXTURE0 + i);
    // The loop goes on after the cascade ends, so units left enabled by an earlier draw are
    // switched off.
    if (ended || t[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
      ended = true;  // a disabled stage ends the cascade
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
      continue;
    }
    IDirect3DBaseTexture8* tex = state_.textures[i];
    GLuint name = tex ? tex->GLTextureName() : 0;
    // Enabled even without a texture, because OpenGL skips the whole environment of a unit whose
    // texturing is off, and the stage's operation must still run.
    glEnable(GL_TEXTURE_2D);
    if (name) {
      glBindTexture(GL_TEXTURE_2D, name);
      bool mips = tex->GetLevelCount() > 1;
      // Filters, wrap modes and border colour belong to the stage in Direct3D but to the texture
      // object in OpenGL, so they are written again after each bind.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      static_cast<GLint>(MinFilter(t[D3DTSS_MINFILTER], t[D3DTSS_MIPFILTER], mips)));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(t[D3DTSS_ADDRESSU])));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(t[D3DTSS_ADDRESSV])));
      float border[4];
      ColorToFloats(t[D3DTSS_BORDERCOLOR], border);
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    } else {
      glBindTexture(GL_TEXTURE_2D, white_);  // a stage without a texture reads white
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, tfactor);
    SetCombiner(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], static_cast<DWORD>(i));
    SetCombiner(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], static_cast<DWORD>(i));

    // Texture coordinates: from the vertex, or generated in camera space.
    DWORD tci = t[D3DTSS_TEXCOORDINDEX];
    // The high half selects generation and the low half the coordinate set: 0x00010001 means
    // camera-space normal, set 1.
    DWORD gen = tci & 0xFFFF0000u, index = tci & 0xFFFF;
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    bool twoComponent = false;
    // Pretransformed vertices always take their own coordinates. The component count matters only
    // to LoadTextureMatrix, which moves the translation row for two-component input.
    if (gen == D3DTSS_TCI_PASSTHRU || tl) {
      twoComponent = index < texCount && texSizes[index] == 2;
    } else {
      GLint mode = gen == D3DTSS_TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP
                   : gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ? GL_REFLECTION_MAP
                                                                  : GL_EYE_LINEAR;
      // OpenGL multiplies an eye plane by the inverse of the modelview matrix current when it is
      // set. With the identity loaded, the unit planes give s, t and r as eye-space x, y and z.
      // The push and pop keep the draw's view and world matrix intact.
      if (mode == GL_EYE_LINEAR) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const float ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
        glTexGenfv(GL_S, GL_EYE_PLANE, ps);
        glTexGenfv(GL_T, GL_EYE_PLANE, pt);
        glTexGenfv(GL_R, GL_EYE_PLANE, pr);
        glPopMatrix();
      }
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      glEnable(GL_TEXTURE_GEN_R);
    }
    glMatrixMode(GL_TEXTURE);
    // Pretransformed draws bypass the texture transform. The identity must be loaded explicitly,
    // since each unit keeps its last matrix.
    if (t[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE && !tl)
      LoadTextureMatrix(state_.texture[i], t[D3DTSS_TEXTURETRANSFORMFLAGS], twoComponent);
    else
      glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
  gl_.ActiveTexture(GL_TEXTURE0);
}

HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, UINT count, const BYTE* data, UINT stride) {
  UINT n = VertexCountOf(type, count);
  // The arrays set up here point into client memory, so data has to remain valid until the draw
  // call returns. The error check afterwards also picks up errors raised during setup.
  SetupDraw(data, stride, n);
  glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINVALIDCALL;
}

HRESULT GLDevice::DrawIndexed(D3DPRIMITIVETYPE type, UINT count, const BYTE* vertices, UINT stride,
                              UINT vertexCount, const BYTE* indices, UINT indexSize) {
  // vertexCount is how many vertices SetupDraw converts when they are pretransformed, so every
  // index has to be below it.
  SetupDraw(vertices, stride, vertexCount);
  glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(VertexCountOf(type, count)),
                 indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINVALIDCALL;
}

// Transforms, lights, material, texture stages and the vertex arrays for n vertices at data.
void GLDevice::SetupDraw(const BYTE* data, UINT stride, UINT n) {
  MakeCurrent();
  // Works out field offsets from the vertex format in Direct3D's fixed order. Position, normal,
  // diffuse and one two-component set give normal 12, diffuse 24 and texture 28, 36 bytes in all.
  // Point size and specular are not used but still move the later offsets.
  DWORD fvf = state_.fvf;
  bool tl = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  UINT off = tl ? 16 : 12;
  UINT normalOff = 0, diffuseOff = 0;
  bool hasNormal = fvf & D3DFVF_NORMAL, hasDiffuse = fvf & D3DFVF_DIFFUSE;
  if (hasNormal) { normalOff = off; off += 12; }
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (hasDiffuse) { diffuseOff = off; off += 4; }
  if (fvf & D3DFVF_SPECULAR) off += 4;
  UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  UINT texOff[8] = {}, texSize[8] = {};
  for (UINT i = 0; i < texCount && i < 8; ++i) {
    // Two bits per set, from bit 16, encode the size, and 0 stands for the common two floats. The
    // table turns codes 0, 1, 2, 3 into 2, 3, 4, 1 floats.
    static const UINT floats[4] = {2, 3, 4, 1};
    texSize[i] = floats[(fvf >> (16 + 2 * i)) & 3];
    texOff[i] = off;
    off += 4 * texSize[i];
  }

  // Transforms and lights.
  const D3DVIEWPORT8& vp = state_.viewport;
  // A member rather than a local, because glVertexPointer keeps its address and the draw call
  // reads it after this method has returned.
  std::vector<float>& positions = tlPositions_;
  glMatrixMode(GL_PROJECTION);
  if (tl) {
    glLoadIdentity();
    // A near of 0 and far of -1 make depth 2z - 1, so Direct3D's 0..1 lands on -1..1. Swapping
    // bottom and top turns the picture over when flipY_ is set.
    if (flipY_) glOrtho(vp.X, vp.X + vp.Width, vp.Y, vp.Y + vp.Height, 0, -1);
    else glOrtho(vp.X, vp.X + vp.Width, vp.Y + vp.Height, vp.Y, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // (x, y, z, rhw) as the homogeneous (x/rhw, y/rhw, z/rhw, 1/rhw): perspective-correct texturing.
    positions.resize(std::size_t(n) * 4);
    for (UINT i = 0; i < n; ++i) {
      float v[4];
      std::memcpy(v, data + std::size_t(i) * stride, 16);
      // For x = 320 and rhw = 0.5, w is 2 and the stored x is 640; the divide by w brings back
      // 320. An rhw of 0 uses w = 1 to avoid dividing by zero.
      float w = v[3] != 0 ? 1.0f / v[3] : 1.0f;
      positions[i * 4 + 0] = v[0] * w;
      positions[i * 4 + 1] = v[1] * w;
      positions[i * 4 + 2] = v[2] * w;
      positions[i * 4 + 3] = w;
    }
  } else {
    float p[16];
    std::memcpy(p, &state_.projection, sizeof p);
    // Column 2 produces clip z and column 3 clip w, so each row becomes 2z - w. The edit is made
    // on a copy, leaving the stored projection as the application set it.
    for (int r = 0; r < 4; ++r) p[r * 4 + 2] = 2 * p[r * 4 + 2] - p[r * 4 + 3];  // depth 0..1 to -1..1
    if (flipY_)
      for (int r = 0; r < 4; ++r) p[r * 4 + 1] = -p[r * 4 + 1];
    glLoadMatrixf(p);
    glMatrixMode(GL_MODELVIEW);
    // Only the view is loaded while the lights are set, since OpenGL transforms light positions by
    // the modelview current at that moment. Multiplying in the world matrix earlier would move the
    // lights with the object.
    glLoadMatrixf(&state_.view._11);
    bool lighting = state_.renderStates[D3DRS_LIGHTING] != 0;
    if (lighting) {
      ApplyLights();
      ApplyMaterial(hasDiffuse);
      glEnable(GL_LIGHTING);
    } else {
      glDisable(GL_LIGHTING);
    }
    glMultMatrixf(&state_.world._11);
  }
  ApplyStages(tl, texCount, texSize);
  // A draw through a bump-environment-map stage runs the program that does that stage.
  bool useBump = bump_.Ready() && BumpProgram::Needed(state_.stageStates, units_);
  if (useBump) {
    // Pretransformed vertices count as unlit whatever the render state says. Vertex colours can
    // replace material colours only if lighting is on, COLORVERTEX is set and the format has a
    // diffuse field.
    bool lighting = !tl && state_.renderStates[D3DRS_LIGHTING] != 0;
    const DWORD* rs = state_.renderStates;
    bool colorVertex = lighting && rs[D3DRS_COLORVERTEX] && hasDiffuse;
    int lights = 0;
    // The program reads lights 0 up to this count, so the enabled ones have to occupy the first
    // OpenGL slots. The count is capped at 8, the bound of the shader's loop.
    for (auto& [index, slot] : state_.lights) lights += slot.enabled ? 1 : 0;
    float tfactor[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], tfactor);
    // Table fog takes precedence over vertex fog; with neither set, the mode falls back to linear.
    DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    BumpProgram::Inputs in;
    in.stages = state_.stageStates;
    in.units = units_;
    in.pretransformed = tl;
    in.lighting = lighting;
    in.diffuseFromVertex = colorVertex && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    in.ambientFromVertex = colorVertex && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    in.lightCount = std::min(lights, 8);
    in.fog = rs[D3DRS_FOGENABLE] != 0;
    in.fogMode = static_cast<int>(fogMode == D3DFOG_NONE ? D3DFOG_LINEAR : fogMode);
    std::memcpy(in.textureFactor, tfactor, sizeof tfactor);
    bump_.Use(in);
    bumpActive_ = true;
  } else if (bumpActive_) {
    bump_.Stop();
    bumpActive_ = false;
  }

  // Vertex arrays.
  glEnableClientState(GL_VERTEX_ARRAY);
  // The converted positions are tightly packed groups of four floats, hence stride 0, while the
  // other arrays still step through the caller's vertices.
  if (tl) glVertexPointer(4, GL_FLOAT, 0, positions.data());
  else glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), data);
  if (hasNormal && !tl) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), data + normalOff);
  } else {
    // The current normal and colour are indeterminate after a draw that used their arrays, so a
    // format without them sets fixed values.
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0, 0, 0);
  }
  if (hasDiffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    // A Direct3D colour is a 32-bit ARGB value, stored on a little-endian machine as blue, green,
    // red, alpha; GL_BGRA reads that order without a conversion.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), data + diffuseOff);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
  }
  for (int i = 0; i < units_; ++i) {
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    DWORD index = state_.stageStates[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    // The array bound to unit i comes from the set its stage names, so two stages can share one
    // set. A stage whose set is not in the format gets (0, 0, 0, 1), whose q of 1 leaves generated
    // s, t and r undivided.
    if (index < texCount) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(static_cast<GLint>(texSize[index]), GL_FLOAT, static_cast<GLsizei>(stride), data + texOff[index]);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      gl_.MultiTexCoord4f(GL_TEXTURE0 + i, 0, 0, 0, 1);
    }
  }
  gl_.ClientActiveTexture(GL_TEXTURE0);
}

}  // namespace gl_device
