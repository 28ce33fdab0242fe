// The orbit camera, the turning light and the camera shake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/u_camera.h"
#include "tests/unit/play_fixture.h"

namespace {

using Camera_ = TPlayFixture;

TEST_F(Camera_, EyePositionsForYawPitchDistanceAndFocus) {
  Camera = new TCamera();
  struct Case {
    float yaw, pitch, distance, fx, fy;
    bool upsideDown;
    float ex, ey, ez;
  } cases[] = {
      // The start view: 0.25 x distance above the focus, 0.866 x distance in front of it.
      {180, 60, 40, 0, 2, false, 0, 12, -34.641f},
      {90, 30, 30, 1, 3, false, 16, 25.5f, 0},
      {180, 60, 80, -2, 5, false, -2, 25, -69.282f},
      // Upside down: the height term uses 85 degrees.
      {180, 60, 40, 0, 2, true, 0, 2 + std::cos(85 * 3.14159265f / 180) * 20, -34.641f},
  };
  Engine->ElapsedTime = 0;  // nothing eases: the eye follows from the values alone
  GameState = GS_LEVEL_FADE_IN;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " distance " << c.distance);
    CameraYaw = c.yaw;
    CameraPitch = c.pitch;
    CameraDistance = c.distance;
    Level.UpsideDown = c.upsideDown;
    CameraFocus = TD3DXVector3(c.fx, c.fy, 0);
    ShakeX = 0.5f;
    ShakeY = -0.25f;
    Game.UpdateCamera();
    EXPECT_NEAR(Camera->Eye.x, c.ex, 1e-3f);
    EXPECT_NEAR(Camera->Eye.y, c.ey, 1e-3f);
    EXPECT_NEAR(Camera->Eye.z, c.ez, 1e-3f);
    EXPECT_FLOAT_EQ(CameraMatrix.m[3][1], Camera->Eye.y);
    EXPECT_FLOAT_EQ(Camera->LookAt.x, c.fx + 0.5f);
    EXPECT_FLOAT_EQ(Camera->LookAt.y, c.fy - 0.25f);
  }
  delete Camera;
  Camera = nullptr;
}

TEST_F(Camera_, ZoomStopsAtItsLimitsAndWaitsForTheIntroAndAFailure) {
  CameraDistance = 40;
  Hold(DIK_UP);
  for (int i = 0; i < 200; ++i) Game.UpdateCamera();
  EXPECT_FLOAT_EQ(CameraDistance, 30);
  EXPECT_FLOAT_EQ(CameraSavedDistance, 30);
  Hold(DIK_UP, false);
  Hold(DIK_DOWN);
  for (int i = 0; i < 400; ++i) Game.UpdateCamera();
  EXPECT_FLOAT_EQ(CameraDistance, 80);
  // The intro zoom runs in play; outside play it neither runs nor frees the keys.
  CameraIntro = true;
  GameState = GS_LEVEL_FADE_IN;
  Game.UpdateCamera();
  EXPECT_FLOAT_EQ(CameraDistance, 80);
  EXPECT_TRUE(CameraIntro);
  GameState = GS_PLAY;
  Game.UpdateCamera();
  EXPECT_NEAR(CameraDistance, 80 - 15 * Dt, 1e-4f);  // towards 45, the key does nothing
  // After a failure the camera pulls back, the keys do nothing.
  CameraIntro = false;
  FailZoomOut = true;
  CameraDistance = 50;
  Hold(DIK_DOWN, false);
  Hold(DIK_UP);
  Game.UpdateCamera();
  EXPECT_NEAR(CameraDistance, 50 + 50.0f / 20 * Dt * 6, 1e-4f);
}

TEST_F(Camera_, IntroZoomReachesFortyFiveAndEndsOnceTheFocusHasNearlyArrived) {
  CameraIntro = true;
  FailZoomOut = false;
  StableTime = 0;
  FailedStone = 0;
  CameraDistance = 60;
  CameraFocus = TD3DXVector3(0, 2, 0);
  HeldStoneMatrix = TD3DXMatrix();
  D3DXMatrixTranslation(&HeldStoneMatrix, 0, 20, 0);  // the focus has 18 units to climb
  int frames = 0;
  while (CameraDistance > 45 && frames < 200) {
    Game.UpdateCamera();
    ++frames;
  }
  EXPECT_NEAR(frames * Dt, 1.0f, 2 * Dt);
  EXPECT_TRUE(CameraIntro);  // the focus is still far below
  for (int i = 0; i < 1000 && CameraIntro; ++i) Game.UpdateCamera();
  EXPECT_FALSE(CameraIntro);
  EXPECT_LT(std::fabs(20 - CameraFocus.y), 4.5f);
  EXPECT_FLOAT_EQ(CameraDistance, 45);
}

TEST_F(Camera_, ShakeAndLightAtFixedTimes) {
  ShakeDeadline = 10000;
  FrameTick = 9500;
  Game.UpdateCameraShake();
  EXPECT_NEAR(ShakeX, std::sin(100.0f), 1e-4f);
  EXPECT_NEAR(ShakeY, std::sin(62.5f), 1e-4f);
  FrameTick = 9999;
  Game.UpdateCameraShake();
  EXPECT_LE(std::fabs(ShakeX), 0.002f);
  EXPECT_LE(std::fabs(ShakeY), 0.002f);
  FrameTick = 10000;
  Game.UpdateCameraShake();
  EXPECT_EQ(ShakeX, 0);
  EXPECT_EQ(ShakeY, 0);

  // A quarter turn a second: (10, 7, 0) goes to (0, 7, -10), and round in four seconds.
  Level.LightPosition[0] = 10;
  Level.LightPosition[1] = 7;
  Level.LightPosition[2] = 0;
  Level.LightTurnSpeed = 3.14159265f / 2;
  Engine->ElapsedTime = 1;
  Game.RotateLight();
  EXPECT_NEAR(Level.LightPosition[0], 0, 1e-4f);
  EXPECT_FLOAT_EQ(Level.LightPosition[1], 7);
  EXPECT_NEAR(Level.LightPosition[2], -10, 1e-4f);
  for (int i = 0; i < 3; ++i) Game.RotateLight();
  EXPECT_NEAR(Level.LightPosition[0], 10, 1e-3f);
  EXPECT_NEAR(Level.LightPosition[2], 0, 1e-3f);
}

TEST_F(Camera_, WobbleComputesOneMatrixPerStoneAndTheHeldOne) {
  const float params[9] = {0, 1, 100, 50, 60, 200, 10, 300, 10};
  std::copy(std::begin(params), std::end(params), WobbleParams);
  for (TD3DXMatrix& m : WobbleMatrices) std::fill(&m.m[0][0], &m.m[0][0] + 16, 0.0f);
  PlacedCount = 0;
  ModelStoneCount = 0;
  FrameTick = 12345;
  Game.UpdateStoneWobble();
  EXPECT_NE(WobbleMatrices[1].m[3][3], 0.0f);  // the held stone's
  EXPECT_EQ(WobbleMatrices[2].m[3][3], 0.0f);
  // Divisors of 0 give no finite transform: the stone keeps its shape.
  WobbleParams[2] = 0;
  Game.UpdateStoneWobble();
  EXPECT_FLOAT_EQ(WobbleMatrices[1].m[0][0], 1);
}

}  // namespace
