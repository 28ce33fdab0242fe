/*
 * Loads and frees what a level looks like: its meshes with their shadow volumes, its textures and
 * the layout of the head-up panel. The mesh pass runs before the texture pass, because the texture
 * pass hangs pictures on the models just loaded and goes by the add-on count the mesh pass found.
 * Names from the level become paths through Themed, which is handed a common file to fall back on.
 * The results lie in globals that the drawing passes read, and a mesh or texture that fails to
 * load ends the pass with EReadError.
 */
#include "game/u_MainGame.h"

#include <string>

#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_shadowvolumes.h"
#include "engine/u_texture.h"
#include "engine/u_vxmodel.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_files.h"

using namespace main_game_internal;

// =============================================================================================
// ---- Theme loading ----

TVXModel* TangramStoneModel = nullptr;
TVXModel *GoalTopModel = nullptr, *GoalLeftModel = nullptr, *GoalRightModel = nullptr;
TVXModel *SockleModel = nullptr, *GroundModel = nullptr, *SockleOutlineModel = nullptr, *GroundOutlineModel = nullptr;
TShadowVolume* SockleShadowVolume = nullptr;
// The four kind arrays are indexed from 1 like the level's kinds; entry 0 stays null.
TVXModel* StoneModels[MAX_KINDS + 1] = {};
TVXModel* StoneBoundsModels[MAX_KINDS + 1] = {};
TVXModel* StoneOutlineModels[MAX_KINDS + 1] = {};
// Each volume is made from the outline model of its kind, so DrawShadows places a stone's shadow
// by setting that outline model's matrix before it builds the volume.
TShadowVolume* StoneShadowVolumes[MAX_KINDS + 1] = {};
TVXTexture BlackTexture, ParticleTexture;
TVXTexture AddOnTextures[4];
TVXTexture ModelStoneTexture, MinGoalTexture, MaxGoalTexture, SphereMapTexture, DistortionTexture;
TVXTexture PanelTexture;
// True while the ground texture comes from the theme's own Ground.H4P; DrawComixOutlines then
// draws the ground outline with alpha.
bool GroundPicture = false;

// For a sky named X, XN.H4G is looked for first and wins even if X.H4G exists too. X.H4G alone
// sets the last field, which goes to SkyBox->Load as its one-texture flag. With neither file the
// DEFAULT sky is taken.
TSkyBoxChoice ChooseSkyBox(const std::string& SkyBoxName) {
  if (UsableName(SkyBoxName)) {
    const std::string base = "TEXTURES\\SKYBOX\\" + SkyBoxName;
    if (FileExists(base + "N.H4G")) return {base, ".H4G", false};
    if (FileExists(base + ".H4G")) return {base, ".H4G", true};
    return {"TEXTURES\\SKYBOX\\DEFAULT", ".H4G", false};
  }
  // No name: the plain sky. (A name that may not be part of a path counts as none.)
  return {"TEXTURES\\SKYBOX\\ZERO", ".H4P", false};
}

namespace {

// Textures the game gives a model hold their own reference, so that loading the shared record
// again never leaves the model with a released texture.
void SetObjectTexture(TVXSingleObject& Object, const TVXTexture& Texture) {
  // The new reference is taken before the old one is given back: when both are the same texture,
  // releasing first could destroy it while it is still needed.
  if (Texture.Texture) Texture.Texture->AddRef();
  if (Object.Texture.Texture) Object.Texture.Texture->Release();
  Object.Texture = Texture;
}

void DestroyShadow(TShadowVolume*& Volume) {
  delete Volume;
  Volume = nullptr;
}

// Gives back the references the sub-objects hold, then deletes the model and nulls the caller's
// pointer. A shadow volume made from the model has to be destroyed before this.
void DestroyModel(TVXModel*& Model) {
  if (Model)
    for (auto& o : Model->Objects)
      if (o->Texture.Texture) {
        o->Texture.Texture->Release();
        o->Texture.Texture = nullptr;
      }
  delete Model;
  Model = nullptr;
}

// A new model in the variable from the mesh file; the old one is destroyed first.
void LoadModel(TVXModel*& Model, const std::string& FileName) {
  DestroyModel(Model);
  Model = new TVXModel();
  HRESULT hr = Model->LoadFromFile(FileName, 1, AssetKeyBase, false, true, false);
  if (FAILED(hr)) {
    // The text is copied out now because the next line deletes the model that holds it.
    std::string why = Model->LastError;
    // The variable is left null rather than pointing at a half-built model, so the null checks in
    // the drawing passes still hold.
    DestroyModel(Model);
    throw EReadError(FileName + ": the mesh cannot be built" + (why.empty() ? "" : " (" + why + ")"));
  }
}

void LoadThemeTexture(const std::string& FileName, TVXTexture& Texture, std::int32_t MipLevels = 0) {
  HRESULT hr = LoadTexture(FileName, 0, MipLevels, Texture, 1, AssetKeyBase, false, true);
  if (FAILED(hr)) throw EReadError(FileName + ": the picture cannot be made into a texture: " + TextureFailureText(hr));
}

// The vertices of the model's first sub-object at the identity model matrix.
void FillBounds(TMeshBounds& Bounds, TVXModel& Model) {
  Bounds.Vertices.clear();
  // The model keeps this identity matrix afterwards; whoever draws it sets the matrix anew.
  D3DXMatrixIdentity(&Model.Matrix);
  Model.UpdateHierarchy();
  if (Model.Objects.empty()) return;
  const TVXSingleObject& o = *Model.Objects[0];
  Bounds.Vertices.reserve(o.Vertices.size());
  for (const TMeshVertex& v : o.Vertices) {
    TD3DXVector3 p;
    D3DXVec3TransformCoord(&p, &v.Position, &o.WorldMatrix);
    Bounds.Vertices.push_back(p);
  }
}

// "MESHES\STONES\" + Letter + Shape + ".H4M" when the level gives that letter and the file
// exists; else the kind's DUMMY mesh.
std::string StoneMesh(const std::string& Letters, std::size_t Index, const std::string& Shape) {
  // With Letters "AB" and Shape "3", index 0 asks for A3.H4M and index 1 for B3.H4M. With Letters
  // "A", index 1 has no letter and gives DUMMY3.H4M.
  const std::string dummy = "MESHES\\STONES\\DUMMY" + Shape + ".H4M";
  if (Letters.size() <= Index) return dummy;
  return Themed("MESHES\\STONES\\", std::string(1, Letters[Index]), Shape + ".H4M", dummy);
}

void LoadThemeMeshes(bool Fixed) {
  if (Fixed) {
    LoadModel(TangramStoneModel, "Meshes\\TGRStone.H4M");
    LoadModel(GoalTopModel, "Meshes\\GoalT.H4M");
    LoadModel(GoalLeftModel, "Meshes\\GoalL.H4M");
    LoadModel(GoalRightModel, "Meshes\\GoalR.H4M");
  }

  // Add-ons: the set's files are numbered from 1; the first missing number ends the set.
  Level.AddOnCount = 0;
  // An unusable set name counts as a set that has already ended, so no add-on is loaded.
  bool ended = !UsableName(Level.AddOnSet);
  // The loop visits all three slots even after the set has ended, so add-ons of the previous level
  // are freed. If files 1 and 3 exist but 2 does not, the count is 1 and file 3 is ignored.
  for (int i = 1; i <= 3; ++i) {
    DestroyShadow(AddOns[i].ShadowVolume);
    DestroyModel(AddOns[i].Model);
    if (ended) continue;
    const std::string path = "Meshes\\" + Level.AddOnSet + ".ADD\\" + std::to_string(i) + ".H4M";
    if (!FileExists(path)) {
      ended = true;
      continue;
    }
    ++Level.AddOnCount;
    LoadModel(AddOns[i].Model, path);
    AddOns[i].ShadowVolume = new TShadowVolume(AddOns[i].Model, 1);
  }

  // Sockle.
  DestroyShadow(SockleShadowVolume);
  // The shadow volume had to go first, since LoadModel deletes the sockle it was made from.
  LoadModel(SockleModel, Themed("Meshes\\Sockle\\", Level.SockleName, ".H4M", "Meshes\\Sockle\\DEFAULT.H4M"));
  SockleShadowVolume = new TShadowVolume(SockleModel, 1);
  FillBounds(SockleBounds, *SockleModel);

  // Ground.
  if (ComixMode)
    LoadModel(GroundModel, Themed("Meshes\\", Level.GroundName, "\\GComix.H4M", "Meshes\\GComix.H4M"));
  else
    LoadModel(GroundModel, Themed("Meshes\\", Level.GroundName, "\\G.H4M", "Meshes\\G.H4M"));

  // Outlines, in comix mode only.
  DestroyModel(SockleOutlineModel);
  // Both outlines are freed whatever the mode, so that none from an earlier comix theme stays
  // behind when the mode is off.
  DestroyModel(GroundOutlineModel);
  if (ComixMode) {
    LoadModel(SockleOutlineModel,
              Themed("Meshes\\Sockle\\", Level.SockleName, "S.H4M", "Meshes\\Sockle\\DEFAULT.H4M"));
    LoadModel(GroundOutlineModel, Themed("Meshes\\", Level.GroundName, "\\GComixS.H4M", "Meshes\\GComixS.H4M"));
  }

  // Stone kinds: the visible mesh, the bounds mesh and the outline mesh with its shadow.
  for (int k = 1; k <= Level.KindCount; ++k) {
    // Kinds of the same shape still get models of their own. Slots above KindCount keep what an
    // earlier level loaded, and KindCount must not exceed MAX_KINDS.
    const std::string s = std::to_string(Level.KindShape[k]);
    DestroyModel(StoneBoundsModels[k]);
    DestroyShadow(StoneShadowVolumes[k]);
    DestroyModel(StoneOutlineModels[k]);
    DestroyModel(StoneModels[k]);
    LoadModel(StoneModels[k], StoneMesh(Level.MeshLetters, 0, s));
    // The bounds depend on the shape alone: the DUMMY mesh is used whatever letter the level
    // gives, so a different look does not change the vertices in StoneBounds.
    LoadModel(StoneBoundsModels[k], "MESHES\\STONES\\DUMMY" + s + ".H4M");
    FillBounds(StoneBounds[k], *StoneBoundsModels[k]);
    // Loaded outside comix mode too, because the shadow is cast from this mesh; the level's second
    // letter then picks it.
    LoadModel(StoneOutlineModels[k],
              ComixMode ? "MESHES\\STONES\\Comix" + s + ".H4M" : StoneMesh(Level.MeshLetters, 1, s));
    StoneShadowVolumes[k] = new TShadowVolume(StoneOutlineModels[k], 1);
  }
}

void LoadThemeTextures(TMainGame& Game, bool Fixed) {
  const std::string& theme = Level.TextureTheme;
  if (Fixed) {
    LoadThemeTexture("TEXTURES\\BLACK.H4G", BlackTexture);
    LoadThemeTexture("TEXTURES\\PARTICLE.H4P", ParticleTexture);
  }

  // Sky box and sky picture.
  const TSkyBoxChoice sky = ChooseSkyBox(Level.SkyBoxName);
  if (SkyBox) SkyBox->Load(sky.Base, sky.Ext, 30, AssetKeyBase, sky.OneTexture);
  // A usable name without a file gets the DEFAULT picture, while no usable name at all gets ZERO,
  // the same split as for the sky box.
  LoadThemeTexture(Themed("TEXTURES\\SKYPICS\\", Level.SkyPicture, ".H4G",
                          UsableName(Level.SkyPicture) ? "TEXTURES\\SKYPICS\\DEFAULT.H4P" : "TEXTURES\\SKYPICS\\ZERO.H4P"),
                   NextBackgroundTexture);

  // Add-ons.
  for (int i = 1; i <= Level.AddOnCount; ++i) {
    // Cleared first, as the slot may still carry the flag of the previous level; only an H4P file
    // of the set's own raises it again. H4G is the second choice, then the common AddOn.H4G.
    AddOns[i].HasPicture = false;
    const std::string number = ".ADD\\" + std::to_string(i);
    std::string path = Themed("TEXTURES\\", Level.AddOnSet, number + ".H4P", "");
    if (!path.empty())
      AddOns[i].HasPicture = true;
    else
      path = Themed("TEXTURES\\", Level.AddOnSet, number + ".H4G", "TEXTURES\\AddOn.H4G");
    LoadThemeTexture(path, AddOnTextures[i]);
  }

  // Model stones, sockle, ground, stones.
  {
    std::string path = Themed("TEXTURES\\STONES\\", Level.ModelTexture, ".H4P", "");
    if (path.empty()) path = Themed("TEXTURES\\STONES\\", Level.ModelTexture, ".H4G", "TEXTURES\\STONES\\NEUTRAL.H4G");
    LoadThemeTexture(path, ModelStoneTexture);
  }
  LoadThemeTexture(Themed("TEXTURES\\", theme, "\\Sockle.H4G", "TEXTURES\\Sockle.H4G"), TextureSlot1);
  GroundPicture = false;
  {
    std::string path = Themed("TEXTURES\\", theme, "\\Ground.H4P", "");
    if (!path.empty())
      GroundPicture = true;
    else
      path = Themed("TEXTURES\\", theme, "\\Ground.H4G", "TEXTURES\\Ground.H4G");
    LoadThemeTexture(path, TextureSlot3);
  }
  LoadThemeTexture(Themed("TEXTURES\\STONES\\", Level.StoneTexture, ".H4G", "TEXTURES\\STONES\\DEFAULT.H4G"),
                   TextureSlot2);

  // Goal markers.
  const std::string min = Level.UpsideDown ? "MinS.H4P" : "Min.H4P";
  const std::string max = Level.UpsideDown ? "MaxS.H4P" : "Max.H4P";
  LoadThemeTexture(Themed("TEXTURES\\", theme, "\\" + min, "TEXTURES\\" + min), MinGoalTexture);
  LoadThemeTexture(Themed("TEXTURES\\", theme, "\\" + max, "TEXTURES\\" + max), MaxGoalTexture);

  // The sockle and the ground wear their textures.
  if (SockleModel && !SockleModel->Objects.empty()) SetObjectTexture(*SockleModel->Objects[0], TextureSlot1);
  // Only the first sub-object wears the texture. This has to follow the loading of the slots, and
  // it is repeated on each texture load because the model would otherwise go on showing the old
  // picture.
  if (GroundModel && !GroundModel->Objects.empty()) SetObjectTexture(*GroundModel->Objects[0], TextureSlot3);

  LoadThemeTexture(Themed("TEXTURES\\STONES\\", Level.SphereTexture, ".H4G", "TEXTURES\\STONES\\SPHERE.H4G"),
                   SphereMapTexture);

  // Distortion only where the render target exists.
  if (RenderTargetReady && DistortionOn)
    LoadThemeTexture(Themed("TEXTURES\\", theme, "\\DISORT.H4G", "TEXTURES\\DISORT.H4G"), DistortionTexture);
  else
    DistortionOn = false;

  // Head-up panel: the theme's atlas with its own layout or the common one.
  std::string panel = Themed("TEXTURES\\", theme, "\\ZEPO.H4P", "");
  // A theme with its own atlas but no layout uses the common layout. A theme layout without an
  // atlas is not read, since it would not fit the common picture.
  if (!panel.empty()) {
    LoadThemeTexture(panel, PanelTexture, 1);
    Game.LoadPanelLayout(Themed("TEXTURES\\", theme, "\\ZEPO.CFG", "TEXTURES\\ZEPO.CFG"));
  } else {
    LoadThemeTexture("TEXTURES\\ZEPO.H4P", PanelTexture, 1);
    Game.LoadPanelLayout("TEXTURES\\ZEPO.CFG");
  }

  // Every sub-object of an add-on wears the add-on's texture.
  for (int i = 1; i <= Level.AddOnCount; ++i)
    if (AddOns[i].Model)
      for (auto& o : AddOns[i].Model->Objects) SetObjectTexture(*o, AddOnTextures[i]);
}

}  // namespace

void FreeThemeMeshes() {
  for (TVXModel** m : {&TangramStoneModel, &GoalTopModel, &GoalLeftModel, &GoalRightModel, &SockleModel, &GroundModel,
                       &SockleOutlineModel, &GroundOutlineModel})
    DestroyModel(*m);
  DestroyShadow(SockleShadowVolume);
  for (int i = 1; i <= 3; ++i) {
    DestroyShadow(AddOns[i].ShadowVolume);
    DestroyModel(AddOns[i].Model);
  }
  // Runs to MAX_KINDS and not to Level.KindCount, because an earlier level with more kinds may
  // have left models in the higher slots.
  for (int k = 1; k <= MAX_KINDS; ++k) {
    DestroyShadow(StoneShadowVolumes[k]);
    DestroyModel(StoneModels[k]);
    DestroyModel(StoneBoundsModels[k]);
    DestroyModel(StoneOutlineModels[k]);
  }
}

// Gives back only the references of the shared records. Models wearing a texture hold their own
// until DestroyModel, so meshes and textures can be freed in either order. The records are
// emptied, so a second call releases nothing twice.
void FreeThemeTextures() {
  for (TVXTexture* t : {&BlackTexture, &ParticleTexture, &NextBackgroundTexture, &AddOnTextures[1], &AddOnTextures[2],
                        &AddOnTextures[3], &ModelStoneTexture, &TextureSlot1, &TextureSlot2, &TextureSlot3,
                        &MinGoalTexture, &MaxGoalTexture, &SphereMapTexture, &DistortionTexture, &PanelTexture}) {
    if (t->Texture) t->Texture->Release();
    *t = TVXTexture{};
  }
}

// Fixed adds the files that do not depend on the level, so it is needed on the first load and
// again after the theme has been freed. Textures without Meshes works on the models already there
// and replaces what they wear. If the mesh pass throws, the texture pass does not run.
void TMainGame::LoadTheme(bool Textures, bool Meshes, bool Fixed) {
  if (Meshes) LoadThemeMeshes(Fixed);
  if (Textures) LoadThemeTextures(*this, Fixed);
}

// ---- head-up panel: the layout file is read with the head-up display ----
