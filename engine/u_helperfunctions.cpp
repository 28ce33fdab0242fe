/*
 * Fills matrices through D3DX, sets the colour of the engine's shared material and converts
 * numbers into the 32-bit integer range. The functions keep no state of their own; only
 * SetMaterialColor touches the engine, and it fails without a device.
 */
#include "engine/u_helperfunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/vx_engine.h"

D3DCOLORVALUE ColorValue(float r, float g, float b, float a) { return {r, g, b, a}; }

HRESULT SetMaterialColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (!Engine || !Engine->Device) return E_FAIL;
  // Maps 0..255 to 0..1, so 255 gives 1.0. The material's other members keep their values.
  D3DCOLORVALUE c{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  Engine->Material.Diffuse = c;
  Engine->Material.Ambient = c;
  return Engine->Device->SetMaterial(&Engine->Material);
}

void MatrixTranslation(TD3DXMatrix& m, float x, float y, float z) { D3DXMatrixTranslation(&m, x, y, z); }
void MatrixRotationY(TD3DXMatrix& m, float angle) { D3DXMatrixRotationY(&m, angle); }
void MatrixRotationZ(TD3DXMatrix& m, float angle) { D3DXMatrixRotationZ(&m, angle); }
void MatrixScaling(TD3DXMatrix& m, float sx, float sy, float sz) { D3DXMatrixScaling(&m, sx, sy, sz); }

void MatrixMultiply(const TD3DXMatrix& a, const TD3DXMatrix& b, TD3DXMatrix& m) {
  // The copies let m be a or b, as the chained calls below do.
  TD3DXMatrix ca = a, cb = b;
  D3DXMatrixMultiply(&m, &ca, &cb);
}

void BuildTransform(TD3DXMatrix& m, float x, float y, float z, float rx, float ry, float rz) {
  TD3DXMatrix r;
  D3DXMatrixIdentity(&m);
  D3DXMatrixRotationX(&r, rx);
  // D3DX uses row vectors, so a matrix multiplied on the right acts after what m already holds.
  // The move comes last; before a turn, it would be rotated too.
  MatrixMultiply(m, r, m);
  D3DXMatrixRotationY(&r, ry);
  MatrixMultiply(m, r, m);
  D3DXMatrixRotationZ(&r, rz);
  MatrixMultiply(m, r, m);
  D3DXMatrixTranslation(&r, x, y, z);
  MatrixMultiply(m, r, m);
}

void MatrixFromSRT(const TD3DXVector3& position, const TD3DXQuaternion& rotation, const TD3DXVector3& scale,
                   TD3DXMatrix& m) {
  TD3DXMatrix s, r, t;
  D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
  D3DXMatrixRotationQuaternion(&r, &rotation);
  D3DXMatrixTranslation(&t, position.x, position.y, position.z);
  MatrixMultiply(s, r, m);
  MatrixMultiply(m, t, m);
}

std::uint32_t FloatBits(float value) {
  // Copies the bits without converting the value: 1.0f gives 0x3F800000.
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

std::int32_t RoundToInt(double v) {
  const double r = std::nearbyint(v);
  // Negated so that NaN, for which >= is false, ends here too; casting NaN or an out-of-range
  // value to an integer is undefined.
  if (!(r >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::int32_t ClampToInt(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}
