// Small helpers for colours, the engine material and matrices.
#pragma once
#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

D3DCOLORVALUE ColorValue(float r, float g, float b, float a);
HRESULT SetMaterialColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
void MatrixTranslation(TD3DXMatrix& m, float x, float y, float z);
void MatrixRotationY(TD3DXMatrix& m, float angle);
void MatrixRotationZ(TD3DXMatrix& m, float angle);
void MatrixScaling(TD3DXMatrix& m, float sx, float sy, float sz);
// m := a x b; a, b and m may be the same matrix.
void MatrixMultiply(const TD3DXMatrix& a, const TD3DXMatrix& b, TD3DXMatrix& m);
// Turned about X by rx, then about Y by ry, then about Z by rz, then moved to (x, y, z).
void BuildTransform(TD3DXMatrix& m, float x, float y, float z, float rx, float ry, float rz);
void MatrixFromSRT(const TD3DXVector3& position, const TD3DXQuaternion& rotation, const TD3DXVector3& scale,
                   TD3DXMatrix& m);
std::uint32_t FloatBits(float value);
// Rounds to the nearest integer, halves to even, into the 32-bit range (a huge value stops at
// its end; not a number gives the lowest value).
std::int32_t RoundToInt(double v);
// A 64-bit value clamped into the 32-bit range.
std::int32_t ClampToInt(std::int64_t v);
