/*
 * Pushes made-up SDL events and checks the key, button and motion state that a TVXInputEngine
 * reports for them. Update() turns what arrived since the last call into the state that the
 * queries read, so newly pushed events need an Update() before they are checked. SDL's event
 * system is global, so the fixture starts it before creating the engine and shuts it down after
 * deleting it. The scancode table is tested without an engine.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/u_input.h"

namespace {

// SDL_PushEvent returns 1 only if the event was queued; 0 means a filter dropped it. A failed
// ASSERT leaves just this helper, and the calling test goes on.
void PushKey(SDL_Scancode sc, bool down) {
  SDL_Event e = {};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Takes SDL's button numbers, where the middle is 2 and the right 3; the engine's MouseButton
// counts right as 1 and middle as 2.
void PushButton(Uint8 button, bool down) {
  SDL_Event e = {};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushMotion(int dx, int dy) {
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    input_ = new TVXInputEngine(nullptr);
    // If this fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(input_->Initialized);
  }
  void TearDown() override {
    // The engine goes first, while SDL is still running; then leftover events are flushed before
    // SDL shuts down.
    delete input_;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Quit();
  }
  TVXInputEngine* input_ = nullptr;
};

TEST(InputKeyCodes, SdlScancodesMapToTheKeyCodesThePlayPolls) {
  struct {
    SDL_Scancode sc;
    int dik;
  } table[] = {
      {SDL_SCANCODE_ESCAPE, 1},  {SDL_SCANCODE_TAB, 15},   {SDL_SCANCODE_R, 19},
      {SDL_SCANCODE_I, 23},      {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_SPACE, 57},  {SDL_SCANCODE_F3, 61},    {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_DOWN, 208},  {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_A, 30},     {SDL_SCANCODE_Z, 44},
      {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_M, 50},     {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_F10, 68},   {SDL_SCANCODE_F12, 88},
  };
  for (auto& t : table) EXPECT_EQ(DikFromSdlScancode(t.sc), t.dik) << SDL_GetScancodeName(t.sc);
}

TEST_F(Input, HeldKeysStayDownAndShortTapsAreNotLost) {
  PushKey(SDL_SCANCODE_SPACE, true);
  ASSERT_EQ(input_->Update(), S_OK);
  EXPECT_TRUE(input_->KeyDown(57));
  ASSERT_EQ(input_->Update(), S_OK);
  EXPECT_TRUE(input_->KeyDown(57));  // still held
  PushKey(SDL_SCANCODE_SPACE, false);
  input_->Update();
  EXPECT_FALSE(input_->KeyDown(57));

  // down and up between two polls: the next poll sees it once
  PushKey(SDL_SCANCODE_TAB, true);
  PushKey(SDL_SCANCODE_TAB, false);
  input_->Update();
  EXPECT_TRUE(input_->KeyDown(15));
  // The tap is held for a single update and is gone at the next one.
  input_->Update();
  EXPECT_FALSE(input_->KeyDown(15));
  EXPECT_FALSE(input_->KeyDown(300));  // outside the table
}

TEST_F(Input, MouseButtonsAndRelativeMotion) {
  PushButton(SDL_BUTTON_LEFT, true);
  PushButton(SDL_BUTTON_RIGHT, true);
  PushMotion(5, -3);
  PushMotion(2, 1);
  input_->Update();
  EXPECT_TRUE(input_->MouseButton(0));   // left
  EXPECT_TRUE(input_->MouseButton(1));   // right
  EXPECT_FALSE(input_->MouseButton(2));  // middle
  // Motion between two updates adds up: 5 + 2 = 7 and -3 + 1 = -2.
  EXPECT_FLOAT_EQ(input_->MouseDX(), 7);
  EXPECT_FLOAT_EQ(input_->MouseDY(), -2);
  input_->Sensitivity = 2;
  PushButton(SDL_BUTTON_MIDDLE, true);
  PushButton(SDL_BUTTON_MIDDLE, false);
  PushButton(SDL_BUTTON_LEFT, false);
  input_->Update();
  EXPECT_FLOAT_EQ(input_->MouseDX(), 0);  // no movement since the last update
  EXPECT_FALSE(input_->MouseButton(0));
  EXPECT_TRUE(input_->MouseButton(1));
  EXPECT_TRUE(input_->MouseButton(2));  // the short click is latched
  PushMotion(3, 0);
  input_->Update();
  // Sensitivity multiplies the motion: 3 * 2 = 6.
  EXPECT_FLOAT_EQ(input_->MouseDX(), 6);
}

TEST_F(Input, ReleasedEngineAnswersNothing) {
  PushKey(SDL_SCANCODE_ESCAPE, true);
  input_->Update();
  ASSERT_TRUE(input_->KeyDown(1));
  // The key is still held at this point, so the release itself has to drop the state. TearDown
  // deletes the engine afterwards, so deleting must work on a released one.
  input_->Release();
  EXPECT_FALSE(input_->KeyDown(1));
  EXPECT_FALSE(input_->MouseButton(1));
  EXPECT_FLOAT_EQ(input_->MouseDX(), 0);
  EXPECT_EQ(input_->Update(), E_FAIL);
}

}  // namespace
