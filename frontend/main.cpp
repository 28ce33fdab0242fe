// Engine demo (stands in for the program entry until the front end exists): a lit, turning cube
// in a window. Keys: + / - brightness, F full screen on/off, Escape quits; drag with the left
// mouse button to turn the cube.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/u_helperfunctions.h"
#include "engine/vx_engine.h"

namespace {

struct CubeVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR color;
};

CubeVertex g_cube[36];
float g_angle = 0;

void BuildCube() {
  const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const D3DCOLOR colors[6] = {0xFFE04030u, 0xFF30A0E0u, 0xFF40C050u, 0xFFE0C030u, 0xFFC050D0u, 0xFFD0D0D0u};
  int k = 0;
  for (int f = 0; f < 6; ++f) {
    float nx = n[f][0], ny = n[f][1], nz = n[f][2];
    // Two axes across the face.
    float ux = nx != 0 ? 0 : 1, uy = 0, uz = nx != 0 ? 1 : 0;
    float vx = ny * uz - nz * uy, vy = nz * ux - nx * uz, vz = nx * uy - ny * ux;
    float c[4][3];
    const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      c[i][0] = nx + s[i][0] * ux + s[i][1] * vx;
      c[i][1] = ny + s[i][0] * uy + s[i][1] * vy;
      c[i][2] = nz + s[i][0] * uz + s[i][1] * vz;
    }
    const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int t = 0; t < 2; ++t) {
      const float* a = c[tri[t * 3]];
      const float* b = c[tri[t * 3 + 1]];
      const float* d = c[tri[t * 3 + 2]];
      float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      float cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      bool front = cr[0] * nx + cr[1] * ny + cr[2] * nz > 0;  // clockwise seen from outside
      const float* order[3] = {a, front ? b : d, front ? d : b};
      for (auto* p : order) g_cube[k++] = {p[0], p[1], p[2], nx, ny, nz, colors[f]};
    }
  }
}

void Restore() {
  IDirect3DDevice8* d = Engine->Device;
  float aspect = float(Engine->PresentParams.BackBufferWidth) / float(Engine->PresentParams.BackBufferHeight);
  Camera->Eye = {0, 2.5f, -6};
  Camera->LookAt = {0, 0, 0};
  Camera->UpdateView();
  Camera->SetProjection(D3DX_PI / 4, aspect, 1.0f, 100.0f);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF303030u);
  Engine->SetDirectionalLight({1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 0}, {-0.4f, -1.0f, 0.6f}, 100, 0);
  SetMaterialColor(255, 255, 255, 255);
  d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
}

void Render() {
  IDirect3DDevice8* d = Engine->Device;
  if (Engine->Input && Engine->Input->Update() == S_OK && Engine->Input->MouseButton(0))
    g_angle += Engine->Input->MouseDX() * 0.01f;
  g_angle += Engine->ElapsedTime * 0.8f;
  TD3DXMatrix world;
  BuildTransform(world, 0, 0, 0, 0.35f, g_angle, 0);
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetTexture(0, nullptr);
  d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, g_cube, sizeof(CubeVertex));
  if (Engine->Brightness != 0) Engine->DrawBrightness();
}

void KeyDown(std::uint16_t key, TShiftFlags) {
  if (key == VK_ESCAPE) Engine->RequestQuit();
  if (key == VK_OEM_PLUS || key == VK_ADD) Engine->SetBrightness(std::min(Engine->Brightness + 16, 255));
  if (key == VK_OEM_MINUS || key == VK_SUBTRACT) Engine->SetBrightness(std::max(Engine->Brightness - 16, -255));
  if (key == 'F') {
    bool full = Engine->Windowed;
    if (FAILED(Engine->ChangeResolution(800, 600, 32, full))) std::fprintf(stderr, "display mode change failed\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  BuildCube();
  Engine = new TVXEngine();
  Engine->Caption = "Skelvane engine demo";
  Engine->Width = 800;
  Engine->Height = 600;
  Engine->BitsPerPixel = 32;
  Engine->ClearColor = 0xFF203048u;
  Engine->Fullscreen = argc > 1 && std::strcmp(argv[1], "-F") == 0;
  Engine->OnRestoreDeviceObjects = Restore;
  Engine->OnRender = Render;
  Engine->OnKeyDown = KeyDown;
  HRESULT hr = Engine->Start();
  if (FAILED(hr)) {
    std::fprintf(stderr, "engine start-up failed: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  return Engine->Run();
}
