#include <gtest/gtest.h>

#include "engine/u_Effects.h"
#include "engine/vx_engine.h"
#include "game/u_Variables.h"

namespace {

// The transition state machine, without a device: nothing is drawn, the clock and the ends are
// what is checked.
class Transitions : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = nullptr;
    EffectType = 0;
    EffectSpan = 0;
    BackgroundName = "";
    ScreenSettings.DesignHeight = 600;
    FrameTick = 1000;
  }
  // Renders frames every step ms until the transition ends; the number of frames drawn.
  int RunUntilDone(int step, std::uint8_t p1 = 0, bool p2 = true) {
    int frames = 0;
    while (EffectType != 0 && frames < 100000) {
      effects_.Render(p1, p2, true);
      ++frames;
      FrameTick += static_cast<std::uint32_t>(step);
    }
    return frames;
  }
  TEffects effects_;
};

TEST_F(Transitions, ClockStartsAtTheFirstFrameAndEndsOnTime) {
  EffectType = 3;  // a cross-fade of 250 ms, started 5 s before its first frame
  EffectDuration = 250;
  FrameTick = 1000;
  effects_.Render(0, true, true);
  EXPECT_EQ(EffectSpan, 255u);
  EXPECT_EQ(EffectStart, 1000u);
  FrameTick = 1249;
  effects_.Render(0, true, true);
  EXPECT_EQ(EffectType, 3);
  FrameTick = 1250;
  effects_.Render(0, true, true);
  EXPECT_EQ(EffectType, 0);

  struct Case {
    std::uint8_t type;
    std::uint32_t span;
  } cases[] = {{1, 600}, {2, 900}, {3, 255}, {4, 255}};
  for (const Case& c : cases) {
    EffectType = c.type;
    EffectDuration = 100;
    EffectSpan = 0;
    effects_.Render(255, true, true);
    EXPECT_EQ(EffectSpan, c.span) << int(c.type);
    // 100 ms after the first frame every kind has ended (the fade with limit 255 one frame later)
    EXPECT_LE(RunUntilDone(10, 255), 12) << int(c.type);
  }
}

TEST_F(Transitions, FadeLimitAndLongStalls) {
  EffectType = 4;
  EffectDuration = 1000;
  EffectSpan = 0;
  effects_.Render(0, false, true);  // first frame
  FrameTick += 1;                   // p = 0: still running
  effects_.Render(0, false, true);
  EXPECT_EQ(EffectType, 4);
  FrameTick += 3;  // p = 1 > limit 0: ends
  effects_.Render(0, false, true);
  EXPECT_EQ(EffectType, 0);

  // a frame that comes hours late ends the transition without the count wrapping
  EffectType = 2;
  EffectDuration = 100;
  EffectSpan = 0;
  effects_.Render(3, true, true);
  FrameTick += 7200000;
  effects_.Render(3, true, true);
  EXPECT_EQ(EffectType, 0);
}

TEST_F(Transitions, SamePictureWithoutForceStartsNothing) {
  BackgroundName = "menu.h4g";
  effects_.StartTransition("MENU.H4G", 3, 500, 7, false);
  EXPECT_EQ(EffectType, 0);
  EXPECT_EQ(effects_.Sound, 7);
  effects_.StartTransition("", 4, 300, 0, false);  // a fade loads nothing
  EXPECT_EQ(EffectType, 4);
  EXPECT_EQ(EffectDuration, 300u);
  EXPECT_EQ(BackgroundName, "menu.h4g");
}

}  // namespace
