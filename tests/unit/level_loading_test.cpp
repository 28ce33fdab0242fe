// Loading a level in full or for the preview, and loading its theme, on the generated sample
// data: the file layer records every question asked, so each fall-back chain shows the exact
// logical paths it looked for and read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "engine/u_vxmodel.h"
#include "engine_fixture.h"
#include "tests/unit/sample_data.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/dsound/dsound.h"
#include "platform/vcl/vcl_files.h"
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/mkdata.h"

namespace fs = std::filesystem;

namespace {

// "? path" for an existence test, "< path" for a read, in the order asked.
class TFileRecorder {
 public:
  std::vector<std::string> Asked;
  TFileRecorder() {
    SetFileObserver([this](TFileQuery q, const std::string& p) { Asked.push_back((q == TFileQuery::Exists ? "? " : "< ") + p); });
  }
  ~TFileRecorder() { SetFileObserver(nullptr); }
  // The lines appear one right after the other, somewhere in what was asked.
  ::testing::AssertionResult Has(const std::vector<std::string>& run) const {
    for (std::size_t i = 0; i + run.size() <= Asked.size(); ++i)
      if (std::equal(run.begin(), run.end(), Asked.begin() + static_cast<std::ptrdiff_t>(i))) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& a : Asked) all += "  " + a + "\n";
    return ::testing::AssertionFailure() << "the run starting \"" << run.front() << "\" is not in:\n" << all;
  }
  bool Any(const std::function<bool(const std::string&)>& f) const { return std::any_of(Asked.begin(), Asked.end(), f); }
};

// The sample data, written once for every test here.
std::string SampleData() { return SampleDataDir("loading").string(); }

class LevelLoading : public EngineTest {
 protected:
  TMainGame Game;
  TVXMusicEngine* Sound = nullptr;
  TStringList Sets;
  std::string OldDir;

  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    const std::string data = SampleData();
    OldDir = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(data));
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    ASSERT_NO_FATAL_FAILURE(StartSampleSounds(Sound));
    SkyBox = new TSkyBox();
    Sets.Add("WASTELAND");
    Sets.Add("STANDARD");
    Levelsets = &Sets;
    LevelsetIndex = 1;
    LevelParams = TLevelParams{};
    OnlyDefaultGraphics = false;
    BestStoneCounts = {};
    Game.CreatePhysicsWorld();
  }

  void TearDown() override {
    FreeSampleLevel(Game, Sound);
    SetCurrentDir(OldDir);
    EngineTest::TearDown();
  }

  void Load(int set, int number, bool preview = false) {
    LevelsetIndex = static_cast<std::uint8_t>(set);
    Level.Number = static_cast<std::int16_t>(number);
    Game.LoadLevel(preview);
  }

  // A copy of sample level 1 of STANDARD under another number, with some lines replaced.
  void WriteLevel(int number, const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> lines = SampleLevelFiles()[1].second;
    for (const auto& [i, text] : changes) lines[static_cast<std::size_t>(i)] = text;
    TDataWriter(".").WriteLines("LEVELS\\STANDARD\\" + std::to_string(number) + ".LVL", lines);
  }
};

// ---- fall-back chains, path by path ----

TEST_F(LevelLoading, SkyBoxChain) {
  struct Case {
    const char* name;
    std::vector<std::string> asked;
    const char* base;
    const char* ext;
    bool one;
  } cases[] = {
      // No name: straight to the plain sky, nothing is looked up.
      {"", {}, "TEXTURES\\SKYBOX\\ZERO", ".H4P", false},
      // Six faces of its own.
      {"DEFAULT", {"? TEXTURES\\SKYBOX\\DEFAULTN.H4G"}, "TEXTURES\\SKYBOX\\DEFAULT", ".H4G", false},
      // One picture on every face.
      {"DUNE", {"? TEXTURES\\SKYBOX\\DUNEN.H4G", "? TEXTURES\\SKYBOX\\DUNE.H4G"}, "TEXTURES\\SKYBOX\\DUNE", ".H4G", true},
      // A name without files: the default sky.
      {"NOWHERE", {"? TEXTURES\\SKYBOX\\NOWHEREN.H4G", "? TEXTURES\\SKYBOX\\NOWHERE.H4G"}, "TEXTURES\\SKYBOX\\DEFAULT",
       ".H4G", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFileRecorder rec;
    TSkyBoxChoice got = ChooseSkyBox(c.name);
    EXPECT_EQ(rec.Asked, c.asked);
    EXPECT_EQ(got.Base, c.base);
    EXPECT_EQ(got.Ext, c.ext);
    EXPECT_EQ(got.OneTexture, c.one);
  }
}

TEST_F(LevelLoading, StoneMeshLetters) {
  Load(1, 1);
  Game.LoadTheme(false, true, false);
  struct Case {
    const char* letters;
    bool comix;
    std::vector<std::string> asked;  // for the kind of shape 2
  } cases[] = {
      {"DY", false,
       {"? MESHES\\STONES\\D2.H4M", "< MESHES\\STONES\\D2.H4M", "< MESHES\\STONES\\DUMMY2.H4M", "? MESHES\\STONES\\Y2.H4M",
        "< MESHES\\STONES\\Y2.H4M"}},
      // The letter K has a mesh for shape 1 only; Q none at all.
      {"KQ", false,
       {"? MESHES\\STONES\\K2.H4M", "< MESHES\\STONES\\DUMMY2.H4M", "< MESHES\\STONES\\DUMMY2.H4M",
        "? MESHES\\STONES\\Q2.H4M", "< MESHES\\STONES\\DUMMY2.H4M"}},
      // Too short a string: the default mesh, nothing looked up for the missing letter.
      {"D", false,
       {"? MESHES\\STONES\\D2.H4M", "< MESHES\\STONES\\D2.H4M", "< MESHES\\STONES\\DUMMY2.H4M",
        "< MESHES\\STONES\\DUMMY2.H4M"}},
      {"", false, {"< MESHES\\STONES\\DUMMY2.H4M", "< MESHES\\STONES\\DUMMY2.H4M", "< MESHES\\STONES\\DUMMY2.H4M"}},
      // Comix: the second mesh is always the comix outline.
      {"DY", true,
       {"? MESHES\\STONES\\D2.H4M", "< MESHES\\STONES\\D2.H4M", "< MESHES\\STONES\\DUMMY2.H4M",
        "< MESHES\\STONES\\Comix2.H4M"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    Level.MeshLetters = c.letters;
    ComixMode = c.comix;
    TFileRecorder rec;
    Game.LoadTheme(false, true, false);
    EXPECT_TRUE(rec.Has(c.asked));
    ASSERT_EQ(Level.KindShape[2], 2);
    EXPECT_NE(StoneModels[2], nullptr);
    EXPECT_NE(StoneOutlineModels[2], nullptr);
    EXPECT_NE(StoneShadowVolumes[2], nullptr);
    EXPECT_FALSE(StoneBounds[2].Vertices.empty());
  }
}

TEST_F(LevelLoading, GoalMarkersAndPanelOfAPartialTheme) {
  Load(0, 1);  // the WASTELAND level on the partial theme DUNE
  Game.LoadTheme(false, true, true);
  for (bool upsideDown : {false, true}) {
    SCOPED_TRACE(upsideDown);
    Level.UpsideDown = upsideDown;
    TFileRecorder rec;
    Game.LoadTheme(true, false, false);
    if (upsideDown) {
      // The theme has its own MinS but no MaxS.
      EXPECT_TRUE(rec.Has({"? TEXTURES\\DUNE\\MinS.H4P", "< TEXTURES\\DUNE\\MinS.H4P", "? TEXTURES\\DUNE\\MaxS.H4P",
                           "< TEXTURES\\MaxS.H4P"}));
    } else {
      EXPECT_TRUE(rec.Has({"? TEXTURES\\DUNE\\Min.H4P", "< TEXTURES\\Min.H4P", "? TEXTURES\\DUNE\\Max.H4P",
                           "< TEXTURES\\Max.H4P"}));
    }
    // Its own panel picture, without a layout of its own: the common layout is the one looked at.
    EXPECT_TRUE(rec.Has({"? TEXTURES\\DUNE\\ZEPO.H4P", "< TEXTURES\\DUNE\\ZEPO.H4P", "? TEXTURES\\DUNE\\ZEPO.CFG"}));
    EXPECT_FALSE(rec.Any([](const std::string& a) { return a == "< TEXTURES\\ZEPO.H4P"; }));
    // The ground is a picture of the theme; the sky box is the one picture.
    EXPECT_TRUE(rec.Has({"? TEXTURES\\DUNE\\Ground.H4P", "< TEXTURES\\DUNE\\Ground.H4P"}));
    EXPECT_TRUE(GroundPicture);
    EXPECT_TRUE(ChooseSkyBox(Level.SkyBoxName).OneTexture);
    EXPECT_NE(MinGoalTexture.Texture, nullptr);
    EXPECT_NE(MaxGoalTexture.Texture, nullptr);
    EXPECT_NE(PanelTexture.Texture, nullptr);
  }
}

// An add-on set with files 1 and 3 ends at the gap; the one add-on wears the set's picture.
TEST_F(LevelLoading, AddOnSetEndsAtTheFirstMissingFile) {
  Load(0, 1);
  TFileRecorder rec;
  Game.LoadTheme(true, true, true);
  EXPECT_TRUE(rec.Has({"? Meshes\\DUNE.ADD\\1.H4M", "< Meshes\\DUNE.ADD\\1.H4M", "? Meshes\\DUNE.ADD\\2.H4M",
                       "? Meshes\\Sockle\\DEFAULT.H4M"}));
  EXPECT_FALSE(rec.Any([](const std::string& a) { return a.find("DUNE.ADD\\3") != std::string::npos; }));
  EXPECT_EQ(Level.AddOnCount, 1);
  ASSERT_NE(AddOns[1].Model, nullptr);
  EXPECT_EQ(AddOns[2].Model, nullptr);
  EXPECT_EQ(AddOns[3].Model, nullptr);
  EXPECT_TRUE(rec.Has({"? TEXTURES\\DUNE.ADD\\1.H4P", "? TEXTURES\\DUNE.ADD\\1.H4G", "< TEXTURES\\DUNE.ADD\\1.H4G"}));
  EXPECT_FALSE(AddOns[1].HasPicture);
  for (auto& o : AddOns[1].Model->Objects) EXPECT_EQ(o->Texture.Texture, AddOnTextures[1].Texture);
}

// With the default look the ground, add-on and sound-set names are empty: the default files are
// loaded under their own names and no path with an empty part is ever asked for.
TEST_F(LevelLoading, DefaultLookAsksOnlyForDefaultFiles) {
  OnlyDefaultGraphics = true;
  TFileRecorder rec;
  Load(0, 1);
  Game.LoadTheme(true, true, true);
  EXPECT_FALSE(rec.Any([](const std::string& a) { return a.find("\\\\") != std::string::npos; }));
  // The level's own ground, add-ons, theme and sounds are not looked at (its sky box name stays).
  EXPECT_FALSE(rec.Any([](const std::string& a) {
    return a.find("DUNE") != std::string::npos && a.find("LEVELS") == std::string::npos && a.find("SKYBOX") == std::string::npos;
  }));
  EXPECT_TRUE(rec.Has({"< COLS\\G.COL"}));
  EXPECT_TRUE(rec.Has({"< Meshes\\G.H4M"}));
  EXPECT_TRUE(rec.Has({"? SOUNDS\\S3.H4V"}));
  EXPECT_FALSE(OwnLoopSound);
  EXPECT_EQ(Level.AddOnCount, 0);
  EXPECT_EQ(Level.TextureTheme, "PLASTIC");
  EXPECT_EQ(Level.MeshLetters, "DY");
  // Kind colours by shape id: the box (1) blue-violet, the bar (2) yellow.
  EXPECT_EQ((std::vector<int>{Level.KindRed[1], Level.KindGreen[1], Level.KindBlue[1]}), (std::vector<int>{90, 90, 255}));
  EXPECT_EQ((std::vector<int>{Level.KindRed[2], Level.KindGreen[2], Level.KindBlue[2]}), (std::vector<int>{255, 255, 0}));
}

// ---- the full load ----

TEST_F(LevelLoading, PairsGetTheLevelsFrictionElasticityAndSoftness) {
  // Lines 4..15: stone, ground and sockle pairs, each static, kinetic, elasticity, softness.
  const char* values[12] = {"0.81", "0.61", "0.11", "0.21", "0.72", "0.52", "0.12", "0.22", "0.63", "0.43", "0.13", "0.23"};
  std::vector<std::pair<int, std::string>> changes;
  for (int i = 0; i < 12; ++i) changes.emplace_back(4 + i, values[i]);
  WriteLevel(7, changes);
  Load(1, 7);
  const int stones = StoneMaterial->GetGroupID();
  struct {
    TKRMaterial* m;
    TWKEvent* event;
  } pairs[] = {{StoneMaterial.get(), StoneContactEvent.get()},
               {GroundMaterial.get(), GroundContactEvent.get()},
               {SockleMaterial.get(), StoneContactEvent.get()}};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    NewtonMaterialPairDefaults d;
    ASSERT_TRUE(NewtonMaterialGetDefaultPair(PhysicsWorld->GetHandle(), pairs[p].m->GetGroupID(), stones, &d));
    EXPECT_FLOAT_EQ(d.staticFriction, std::stof(values[4 * p]));
    EXPECT_FLOAT_EQ(d.kineticFriction, std::stof(values[4 * p + 1]));
    EXPECT_FLOAT_EQ(d.elasticity, std::stof(values[4 * p + 2]));
    EXPECT_FLOAT_EQ(d.softness, std::stof(values[4 * p + 3]));
    EXPECT_TRUE(d.collidable);
    EXPECT_EQ(d.userData, static_cast<TKRMaterialEvent*>(pairs[p].event));
  }
  // Ground against sockle keeps the library's defaults.
  NewtonMaterialPairDefaults gs;
  ASSERT_TRUE(NewtonMaterialGetDefaultPair(PhysicsWorld->GetHandle(), GroundMaterial->GetGroupID(),
                                           SockleMaterial->GetGroupID(), &gs));
  EXPECT_FLOAT_EQ(gs.staticFriction, 0.9f);
  EXPECT_EQ(gs.userData, nullptr);
}

// The script beside the level file, read with the level: its fields by the run-time's integer
// conversion, as they stand (no blanks); a step that cannot be read names the file and its line
// and ends the tutorial.
TEST_F(LevelLoading, TutorialScriptBesideTheLevel) {
  WriteLevel(60, {});
  TDataWriter(".").WriteLines("LEVELS\\STANDARD\\60.TUT", {"0;$5;0;0;0;0;0;0;0;", "0;5;0;0;+-1;0;0;0;0;"});
  TutorialError.clear();
  Load(1, 60, true);
  EXPECT_TRUE(Tutorial.Active);
  EXPECT_EQ(Tutorial.WaitCode, 5);
  EXPECT_EQ(TutorialError, "");
  Game.LoadTutorialStep(1);
  EXPECT_FALSE(Tutorial.Active);
  EXPECT_EQ(TutorialError, "LEVELS\\STANDARD\\60.TUT, line 2: field 5 is not an integer");
  fs::remove(ResolvePath("LEVELS\\STANDARD\\60.TUT"));
  fs::remove(ResolvePath("LEVELS\\STANDARD\\60.LVL"));
}

TEST_F(LevelLoading, MissingStoneShapeLeavesThePreviousLevelPlayable) {
  Load(1, 1);
  const std::string title = Level.Title;
  TKRBody* ground = GroundBody.get();
  TKRCollision* shape = KindCollisions[2].get();
  // Level 2 has the L (shape 3): take its shape file away.
  const std::string col = ResolvePath("COLS\\STONES\\3.COL");
  fs::rename(col, col + ".away");
  Load(1, 2);
  EXPECT_NE(LevelLoadError.find("COLS\\STONES\\3.COL"), std::string::npos) << LevelLoadError;
  fs::rename(col + ".away", col);
  EXPECT_EQ(Level.Number, 1);
  EXPECT_EQ(Level.Title, title);
  EXPECT_EQ(Level.KindCount, 2);
  EXPECT_EQ(GroundBody.get(), ground);
  EXPECT_EQ(KindCollisions[2].get(), shape);
  EXPECT_EQ(KindCollisions[3], nullptr);
  // The level still starts and hands out a stone.
  Game.LoadTheme(true, true, true);
  Game.StartLevel();
  EXPECT_NE(HeldStoneBody, nullptr);
}

TEST_F(LevelLoading, PreviewLeavesTheBodiesAndAMissingFileChangesNothing) {
  Load(1, 1);
  TKRBody* sockle = SockleBody.get();
  Load(1, 3, true);
  EXPECT_EQ(Level.KindCount, 3);
  EXPECT_EQ(SockleBody.get(), sockle);
  EXPECT_EQ(KindCollisions[3], nullptr);  // the shapes are still level 1's
  EXPECT_TRUE(CameraIntro);
  const std::string title = Level.Title;
  Load(1, 99, true);  // no such file
  EXPECT_EQ(Level.Title, title);
}

// Every sample level loads in full with its theme, and the complete theme needs no fall-back to
// the plain stone meshes; the partial theme falls back but loads in full as well.
TEST_F(LevelLoading, EverySampleLevelLoadsInFull) {
  BestStoneCounts[4] = 5;  // the stairway's record: one more stone next time
  bool fixed = true;
  for (const auto& [path, lines] : SampleLevelFiles()) {
    SCOPED_TRACE(path);
    const bool dune = path.find("WASTELAND") != std::string::npos;  // the set on the partial theme
    const int number = std::stoi(ExtractFileName(path));
    TFileRecorder rec;
    Load(dune ? 0 : 1, number);
    ASSERT_EQ(LevelLoadError, "");
    ASSERT_NO_THROW(Game.LoadTheme(true, true, fixed));
    fixed = false;
    EXPECT_NE(GroundBody, nullptr);
    EXPECT_NE(SockleBody, nullptr);
    EXPECT_FALSE(SockleBounds.Vertices.empty());
    ASSERT_NE(SockleModel, nullptr);
    ASSERT_NE(GroundModel, nullptr);
    EXPECT_EQ(SockleModel->Objects[0]->Texture.Texture, TextureSlot1.Texture);
    EXPECT_EQ(GroundModel->Objects[0]->Texture.Texture, TextureSlot3.Texture);
    for (int k = 1; k <= Level.KindCount; ++k) {
      EXPECT_NE(KindCollisions[k], nullptr) << k;
      EXPECT_NE(StoneModels[k], nullptr) << k;
      EXPECT_FALSE(StoneBounds[k].Vertices.empty()) << k;
    }
    for (const TVXTexture* t : {&TextureSlot1, &TextureSlot2, &TextureSlot3, &NextBackgroundTexture, &ModelStoneTexture,
                                &MinGoalTexture, &MaxGoalTexture, &SphereMapTexture, &PanelTexture, &BlackTexture,
                                &ParticleTexture})
      EXPECT_NE(t->Texture, nullptr);
    for (int i = 1; i <= Level.AddOnCount; ++i) EXPECT_NE(AddOnTextures[i].Texture, nullptr);
    const auto dummies = std::count_if(rec.Asked.begin(), rec.Asked.end(), [](const std::string& a) {
      return a.rfind("< MESHES\\STONES\\DUMMY", 0) == 0;
    });
    if (dune) {
      EXPECT_TRUE(OwnLoopSound);
      EXPECT_EQ(Level.AddOnCount, 1);
      EXPECT_TRUE(GroundPicture);
      EXPECT_TRUE(rec.Has({"? COLS\\DUNE\\G.COL", "< COLS\\DUNE\\G.COL"}));
      EXPECT_TRUE(rec.Has({"? SOUNDS\\DUNE\\S12.H4V", "? SOUNDS\\DUNE\\S13.H4V", "? SOUNDS\\S13.H4V"}));
    } else {
      EXPECT_EQ(dummies, Level.KindCount) << "only the bounds meshes are the plain ones";
      EXPECT_FALSE(OwnLoopSound);
    }
    if (number == 4 && !dune) {
      EXPECT_EQ(Level.StoneCount, 6);
    }
  }
}

}  // namespace
