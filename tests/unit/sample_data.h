// The generated sample data and the sound set-up the game tests share.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/u_Effects.h"
#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/dsound/dsound.h"
#include "tools/mkdata/mkdata.h"

// The sample data under a temp folder of the process, written once per tag (tests that add
// files to it keep their own tag); the DATAS folder.
inline const std::filesystem::path& SampleDataDir(const std::string& tag) {
  static std::map<std::string, std::filesystem::path> dirs;
  auto it = dirs.find(tag);
  if (it == dirs.end()) {
    std::filesystem::path d = std::filesystem::temp_directory_path() / ("skelvane_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    TDataWriter w((d / "DATAS").string());
    WriteSampleData(w);
    it = dirs.emplace(tag, d / "DATAS").first;
  }
  return it->second;
}

// The sound slots as the start-up fills them, on a hand-pulled output from the current folder:
// slot 1, then S0 .. S15 in slots 2 .. 17. Sets MusicEngine and SoundCount.
inline void StartSampleSounds(TVXMusicEngine*& sound) {
  ASSERT_TRUE(UseManualSoundOutput());
  sound = new TVXMusicEngine();
  ASSERT_EQ(sound->Init(nullptr, 128, 8), S_OK);
  MusicEngine = sound;
  ASSERT_EQ(sound->LoadSegment("SOUNDS\\X.H4V", 0, 1, AssetKeyBase, false, true), S_OK);
  SoundCount = 16;
  for (int n = 0; n < SoundCount; ++n)
    ASSERT_EQ(sound->LoadSegment("SOUNDS\\S" + std::to_string(n) + ".H4V", 0, 1, AssetKeyBase, false, true), S_OK);
}

// Frees what a level test made and the loads left: the theme's meshes and textures, the pictures
// the level flow shows (the big hint, the background of the menu it ends in), the physics world,
// the sky box and the sound engine of StartSampleSounds; the level set list is forgotten.
inline void FreeSampleLevel(TMainGame& game, TVXMusicEngine*& sound) {
  FreeThemeMeshes();
  FreeThemeTextures();
  for (TVXTexture* t : {&BigHintTexture, &BackgroundTexture}) {
    if (t->Texture) t->Texture->Release();
    *t = TVXTexture{};
  }
  game.FreePhysicsWorld();
  Levelsets = nullptr;
  delete SkyBox;
  SkyBox = nullptr;
  MusicEngine = nullptr;
  delete sound;
  sound = nullptr;
}

// One frame of the game's own handler of the current state (the states of a game in progress).
inline void GameStateFrame(TMainGame& game) {
  switch (GameState) {
    case GS_PLAY: game.FramePlay(); break;
    case GS_BIG_HINT: game.FrameBigHint(); break;
    case GS_ENTER_GAME: game.FrameEnterGame(); break;
    case GS_LEVEL_FADE_OUT:
    case GS_LEVEL_LOAD:
    case GS_LEVEL_FADE_IN: game.FrameLevelChange(); break;
    case GS_LEAVE_FADE_OUT:
    case GS_LEAVE_MENU:
    case GS_LEAVE_FADE_IN: game.FrameLeaveGame(); break;
    default: break;
  }
}
