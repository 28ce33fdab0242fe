#include <gtest/gtest.h>

#include <cmath>

#include "engine/u_camera.h"
#include "engine/u_helperfunctions.h"

namespace {

void ExpectMatrix(const TD3DXMatrix& m, const float (&want)[16], const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&m.m[0][0])[i], want[i], 1e-5f) << what << " element " << i;
}

TEST(CameraAndTransforms, KnownMatrices) {
  const float pi = 3.14159265f;
  TD3DXMatrix m;

  // Perspective of the program: field of view pi/4, 4:3, near 5, far 400.
  TCamera cam;
  cam.SetProjection(pi / 4, 4.0f / 3.0f, 5.0f, 400.0f);
  const float ys = 1.0f / std::tan(pi / 8), q = 400.0f / 395.0f;
  const float persp[16] = {ys * 0.75f, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -5.0f * q, 0};
  ExpectMatrix(cam.Projection, persp, "perspective");

  // Looking from (0, 0, -10) at the origin: a pure move by +10 along z.
  cam.Eye = D3DXVECTOR3(0, 0, -10);
  cam.LookAt = D3DXVECTOR3(0, 0, 0);
  cam.UpdateView();
  const float look[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
  ExpectMatrix(cam.View, look, "look-at");
  // Looking along +x from the origin: world x becomes view z, world z becomes view -x.
  cam.Eye = D3DXVECTOR3(0, 0, 0);
  cam.LookAt = D3DXVECTOR3(5, 0, 0);
  cam.UpdateView();
  const float side[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  ExpectMatrix(cam.View, side, "look-at along x");

  BuildTransform(m, 1, 2, 3, 0, 0, 0);
  const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  ExpectMatrix(m, moved, "BuildTransform without angles");

  // RX = pi/2 turns the y axis onto the z axis, then the move applies.
  BuildTransform(m, 1, 2, 3, pi / 2, 0, 0);
  D3DXVECTOR3 y(0, 1, 0), out;
  D3DXVec3TransformCoord(&out, &y, &m);
  EXPECT_NEAR(out.x, 1, 1e-5f);
  EXPECT_NEAR(out.y, 2, 1e-5f);
  EXPECT_NEAR(out.z, 4, 1e-5f);

  // X first, then Y: (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0) with ry = pi/2.
  BuildTransform(m, 0, 0, 0, pi / 2, pi / 2, 0);
  D3DXVec3TransformCoord(&out, &y, &m);
  EXPECT_NEAR(out.x, 1, 1e-5f);
  EXPECT_NEAR(out.z, 0, 1e-5f);

  TD3DXVector3 pos(4, 5, 6), scale(2, 2, 2);
  TD3DXQuaternion rot;
  D3DXVECTOR3 zAxis(0, 0, 1);
  D3DXQuaternionRotationAxis(&rot, &zAxis, pi / 2);
  MatrixFromSRT(pos, rot, scale, m);
  D3DXVECTOR3 x(1, 0, 0);
  D3DXVec3TransformCoord(&out, &x, &m);  // scaled to 2, turned onto y, moved
  EXPECT_NEAR(out.x, 4, 1e-5f);
  EXPECT_NEAR(out.y, 7, 1e-5f);
  EXPECT_NEAR(out.z, 6, 1e-5f);

  EXPECT_EQ(FloatBits(1.0f), 0x3F800000u);
}

TEST(CameraAndTransforms, MultiplyInPlace) {
  TD3DXMatrix a, b, expect;
  MatrixRotationY(a, 0.5f);
  MatrixTranslation(b, 1, 2, 3);
  D3DXMatrixMultiply(&expect, &a, &b);
  MatrixMultiply(a, b, a);  // the output is the first operand
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((&a.m[0][0])[i], (&expect.m[0][0])[i]);
  MatrixTranslation(a, 1, 0, 0);
  MatrixMultiply(a, a, a);  // both operands and the output are one matrix
  EXPECT_FLOAT_EQ(a._41, 2);
}

}  // namespace
