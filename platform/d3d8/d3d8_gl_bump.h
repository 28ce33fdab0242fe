// The bump-environment-map texture stage on OpenGL. Fixed-function OpenGL has no such stage:
// a draw whose stage cascade holds D3DTOP_BUMPENVMAP (or ..LUMINANCE) is drawn with a small GLSL
// program that does the whole cascade: the du/dv read from the bump stage's texture perturb the
// texture coordinates of the next stage through the stage's 2x2 matrix (BUMPENVMAT00..11), the
// other stages combine as the fixed pipeline does. Lighting (directional and point lights), fog
// and the camera-space texture coordinates are done by the program as well; the alpha test,
// blending, depth and stencil stay fixed-function.
//
// A bump map in an unsigned format holds du in red and dv in green, 128 meaning no offset, one
// unit being 128 (so 192 is +0.5 texture widths before the matrix); blue is the luminance.
#pragma once
#include "platform/d3d8/d3d8.h"

class BumpProgram {
 public:
  // What a draw hands the program besides the OpenGL state the device has set up.
  struct Inputs {
    const DWORD (*stages)[D3D_TSS_COUNT] = nullptr;
    int units = 1;
    bool pretransformed = false;
    bool lighting = false;
    bool diffuseFromVertex = false, ambientFromVertex = false;
    int lightCount = 0;
    bool fog = false;
    int fogMode = 3;  // D3DFOG_LINEAR, EXP, EXP2
    float textureFactor[4] = {1, 1, 1, 1};
  };

  // Compiles and links the program with the current context; false when it does not.
  bool Compile();
  bool Ready() const { return program_ != 0; }
  // True when a stage before the first disabled one is a bump-environment-map stage.
  static bool Needed(const DWORD stages[][D3D_TSS_COUNT], int units);
  void Use(const Inputs& in);
  void Stop();
  void Destroy();

  static constexpr int kStages = 4;  // the stages the program combines

 private:
  unsigned program_ = 0;
  int uColorOp_ = -1, uColorArg1_ = -1, uColorArg2_ = -1, uAlphaOp_ = -1, uAlphaArg1_ = -1, uAlphaArg2_ = -1;
  int uBumpMat_ = -1, uLum_ = -1, uTexGen_ = -1, uStageCount_ = -1, uTFactor_ = -1;
  int uLighting_ = -1, uDiffuseVertex_ = -1, uAmbientVertex_ = -1, uLightCount_ = -1, uFog_ = -1, uFogMode_ = -1;
  int uPretransformed_ = -1;
};
