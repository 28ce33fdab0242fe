/*
 * Checks the matrix and quaternion helpers against each other and against results that can be
 * worked out by hand. Rotations are built by two routes, such as axis to matrix and axis to
 * quaternion to matrix, and both must give the same sixteen elements. The products fix the
 * row-vector convention, in which the left factor acts first.
 */
#include "platform/d3dx8/d3dx8math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i << j;
}

TEST(D3DXMath, RowVectorsRotateLeftHanded) {
  // Rotating +X by 90 degrees about Y gives -Z with row vectors in a left-handed frame.
  D3DXMATRIX ry;
  D3DXMatrixRotationY(&ry, D3DX_PI / 2);
  D3DXVECTOR3 v(1, 0, 0), r;
  D3DXVec3TransformCoord(&r, &v, &ry);
  EXPECT_NEAR(r.x, 0, 1e-6);
  EXPECT_NEAR(r.z, -1, 1e-6);
  // Translation sits in row 3 and applies after the rotation when multiplied on the right.
  D3DXMATRIX t, m;
  D3DXMatrixTranslation(&t, 5, 0, 0);
  D3DXMatrixMultiply(&m, &ry, &t);
  D3DXVec3TransformCoord(&r, &v, &m);
  EXPECT_NEAR(r.x, 5, 1e-6);
  EXPECT_NEAR(r.z, -1, 1e-6);
}

TEST(D3DXMath, QuaternionsAgreeWithMatrices) {
  D3DXVECTOR3 axis(1, 2, 3);
  D3DXQUATERNION q;
  D3DXMATRIX fromQ, fromAxis;
  D3DXQuaternionRotationAxis(&q, &axis, 0.7f);
  D3DXMatrixRotationQuaternion(&fromQ, &q);
  D3DXMatrixRotationAxis(&fromAxis, &axis, 0.7f);
  ExpectNear(fromQ, fromAxis);

  D3DXQUATERNION back;
  D3DXQuaternionRotationMatrix(&back, &fromQ);
  // A quaternion and its negative describe the same rotation, so the conversion back may return
  // either sign; the absolute value accepts both.
  EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &q)), 1.0f, 1e-5);

  // Multiply(q1, q2) is q1 first, then q2, as the matrix product m1 * m2.
  D3DXVECTOR3 axis2(0, 1, 0);
  D3DXQUATERNION q2, q12;
  D3DXMATRIX m2, m12;
  D3DXQuaternionRotationAxis(&q2, &axis2, 1.1f);
  D3DXMatrixRotationQuaternion(&m2, &q2);
  D3DXQuaternionMultiply(&q12, &q, &q2);
  D3DXMatrixRotationQuaternion(&m12, &q12);
  ExpectNear(m12, fromQ * m2);

  D3DXQUATERNION half;
  D3DXVECTOR3 z(0, 0, 1);
  D3DXQUATERNION a, b, expected;
  D3DXQuaternionRotationAxis(&a, &z, 0.0f);
  D3DXQuaternionRotationAxis(&b, &z, 1.0f);
  D3DXQuaternionRotationAxis(&expected, &z, 0.25f);
  D3DXQuaternionSlerp(&half, &a, &b, 0.25f);
  // A quarter of the way from 0 to 1 radian about one axis is 0.25 radian. The sign counts here,
  // unlike in the round trip above.
  EXPECT_NEAR(D3DXQuaternionDot(&half, &expected), 1.0f, 1e-5);
}

TEST(D3DXMath, InverseAndSingular) {
  D3DXMATRIX r, t, s, m, inv, prod, id;
  D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -0.4f, 1.2f);
  D3DXMatrixTranslation(&t, 1, -2, 3);
  D3DXMatrixScaling(&s, 2, 2, 0.5f);
  m = s * r * t;
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
  ExpectNear(m * inv, *D3DXMatrixIdentity(&id));

  D3DXMATRIX singular;
  D3DXMatrixScaling(&singular, 1, 0, 1);
  // The output is filled with a known matrix first, so that the exact comparison below can tell
  // whether a failed inversion wrote to it.
  prod = m;
  EXPECT_EQ(D3DXMatrixInverse(&prod, nullptr, &singular), nullptr);
  ExpectNear(prod, m, 0);  // untouched
}

TEST(D3DXMath, YawPitchRollOrder) {
  D3DXMATRIX ypr, rz, rx, ry;
  D3DXMatrixRotationYawPitchRoll(&ypr, 0.5f, 0.25f, -0.75f);
  D3DXMatrixRotationZ(&rz, -0.75f);
  D3DXMatrixRotationX(&rx, 0.25f);
  D3DXMatrixRotationY(&ry, 0.5f);
  // Roll about Z acts first, then pitch about X, then yaw about Y, although the arguments come as
  // yaw, pitch, roll.
  ExpectNear(ypr, rz * rx * ry);
}

}  // namespace
