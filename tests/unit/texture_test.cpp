// Textures from enciphered picture files, the sprite and font wrappers and vertex buffers on the
// recording device.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/u_Encrypt.h"
#include "engine/u_qmHelperFunctions.h"
#include "engine/u_texture.h"
#include "engine_fixture.h"
#include "platform/d3dx8/d3dx8core.h"
#include "tools/mkdata/mkdata.h"

namespace {

// A 5 x 3 picture: top-left pixel (10, 20, 30), bottom-right (250, 240, 230), the rest grey.
std::vector<std::uint8_t> SmallPng(int channels) {
  std::vector<std::uint8_t> px(5 * 3 * channels, 128);
  for (int c = 0; c < channels; ++c) {
    px[c] = static_cast<std::uint8_t>(c < 3 ? 10 + 10 * c : 200);
    // Pixel 14 is the last of the 15: row 2, column 4, 2 * 5 + 4. With four channels the corners
    // get alpha 200 and 255, while the grey pixels keep 128 in alpha too.
    px[(14) * channels + c] = static_cast<std::uint8_t>(c < 3 ? 250 - 10 * c : 255);
  }
  return EncodePng(5, 3, channels, px);
}

// Starts a real engine for each test and gives it a scratch directory. Write and Load belong
// together: the file is enciphered for the very path string it is later loaded by, so a test
// passes the path that Write returns on to Load.
class TextureTest : public EngineTest {
 protected:
  std::string dir;
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    // The process id keeps test processes that run side by side out of each other's files.
    dir = (std::filesystem::temp_directory_path() / ("skelvane_tex_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    EngineTest::TearDown();
  }
  // Writes bytes enciphered with the key derived from the path and base key.
  std::string Write(const std::string& name, std::vector<std::uint8_t> bytes, std::int32_t base = DATA_FILE_KEY_BASE) {
    std::string path = dir + "/" + name;
    TEncrypt enc;
    TMemoryStream s;
    s.Memory = std::move(bytes);
    // Enciphers the stream in memory before it is saved, so the plain picture never reaches the
    // disk.
    enc.CryptKeyed(s, 0, enc.KeyFromName(path, base, false), false);
    s.SaveToFile(path);
    return path;
  }
  // With mips 0 the whole chain down to 1x1 is made, with 1 just the picture itself. The key base
  // is fixed here, so a file written with another base does not load.
  HRESULT Load(const std::string& path, TVXTexture& t, std::int32_t mips = 1) {
    return LoadTexture(path, 0, mips, t, 1, DATA_FILE_KEY_BASE, false, true);
  }
  static DWORD Texel(IDirect3DTexture8* t, int x, int y, UINT level = 0) {
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes, so the row is found on a byte pointer before the cast to DWORD. This
    // reads 32-bit formats only.
    DWORD v = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
    t->UnlockRect(level);
    return v;
  }
};

TEST_F(TextureTest, EncipheredPictureLoadsAtItsOwnSizeWithItsTopLeftPixelFirst) {
  struct Case {
    int channels;
    D3DFORMAT source, texture;
    DWORD topLeft, bottomRight;
  };
  // 10, 20, 30 is 0A141E and 250, 240, 230 is FAF0E6, so swapped red and blue would show. Without
  // an alpha channel the top byte must be FF; with one it is the picture's 200, C8.
  for (const Case& c : {Case{3, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, 0xFF0A141Eu, 0xFFFAF0E6u},
                        Case{4, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 0xC80A141Eu, 0xFFFAF0E6u}}) {
    TVXTexture t;
    ASSERT_EQ(Load(Write("pic.png", SmallPng(c.channels)), t, 0), D3D_OK);
    ASSERT_NE(t.Texture, nullptr);
    EXPECT_EQ(t.Width, 5);
    EXPECT_EQ(t.Height, 3);
    // The record keeps the format of the picture, the texture has its own: 24-bit pixels end up in
    // a 32-bit texture.
    EXPECT_EQ(t.Format, c.source);
    D3DSURFACE_DESC d;
    ASSERT_EQ(t.Texture->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Width, 5u);
    EXPECT_EQ(d.Height, 3u);
    EXPECT_EQ(d.Format, c.texture);
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(t.Texture->GetLevelCount(), 3u);  // 5x3, 2x1, 1x1
    EXPECT_EQ(Texel(t.Texture, 0, 0), c.topLeft);
    EXPECT_EQ(Texel(t.Texture, 4, 2), c.bottomRight);
    t.Texture->Release();
  }
}

TEST_F(TextureTest, EachMipLevelIsTheRoundedMeanOfTheTexelsItCovers) {
  // 4 x 2, RGBA: the left half's columns differ by one in every channel, so the means round up.
  const std::vector<std::uint8_t> px = {
      10, 20, 30, 40,  11, 21, 31, 41,  200, 0, 0, 255,  100, 0, 0, 255,
      10, 20, 30, 40,  11, 21, 31, 41,  0, 200, 0, 255,  0, 100, 0, 255,
  };
  TVXTexture t;
  ASSERT_EQ(Load(Write("mips.png", EncodePng(4, 2, 4, px)), t, 0), D3D_OK);
  ASSERT_EQ(t.Texture->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(Texel(t.Texture, 0, 0, 1), 0x290B151Fu);  // (10 + 11 + 10 + 11 + 2) / 4 = 11, ...
  EXPECT_EQ(Texel(t.Texture, 1, 0, 1), 0xFF4B4B00u);  // (200 + 100 + 2) / 4 = 75
  // The 2x1 level has a single row, so two texels are averaged instead of four. Alpha: (41 + 255 +
  // 1) / 2 = 148, which is 94 in hex.
  EXPECT_EQ(Texel(t.Texture, 0, 0, 2), 0x942B3010u);  // a side of one: (11 + 75 + 1) / 2 = 43, ...
  t.Texture->Release();
}

TEST_F(TextureTest, ABadFileFailsWithoutTextureAndKeepsTheOldSize) {
  std::vector<std::uint8_t> png = SmallPng(3);
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"wrong key", Write("wrongkey.png", png, DATA_FILE_KEY_BASE + 1)},
      {"truncated", Write("truncated.png", truncated)},
      {"empty", Write("empty.png", {})},
      {"not a picture", Write("text.png", ToBytes("GIF89a but not really"))},
  };
  for (const Case& c : cases) {
    TVXTexture t;
    // A good load comes first, so the record holds a texture and a size that the failing load
    // could wrongly leave or overwrite.
    ASSERT_EQ(Load(Write("good.png", png), t), D3D_OK) << c.what;
    t.Width = 77;  // marks the record's old values
    EXPECT_TRUE(FAILED(Load(c.path, t))) << c.what;
    EXPECT_EQ(t.Texture, nullptr) << c.what;
    EXPECT_EQ(t.Width, 77) << c.what;
    EXPECT_EQ(t.Height, 3) << c.what;
    EXPECT_EQ(t.Format, D3DFMT_R8G8B8) << c.what;
  }
  // More mip levels than the picture has: the texture cannot be made and none is left behind.
  TVXTexture t;
  int before = Count("CreateTexture");
  EXPECT_TRUE(FAILED(Load(Write("good.png", png), t, 4)));
  EXPECT_EQ(t.Texture, nullptr);
  // One more CreateTexture in the log: the request for 4 levels got as far as the device, and no
  // second try with fewer levels followed.
  EXPECT_EQ(Count("CreateTexture"), before + 1);
  // A missing file raises an exception, unlike the bad contents above, which come back as a failed
  // HRESULT.
  EXPECT_THROW(Load(dir + "/missing.png", t), EFOpenError);
}

TEST_F(TextureTest, SpritesDrawOnlyInsideABatchAndPutTheStatesBack) {
  TVXTexture t;
  ASSERT_EQ(Load(Write("pic.png", SmallPng(4)), t), D3D_OK);
  TVXSpriteEngine* s = engine->Sprites;
  ASSERT_NE(s->Sprite, nullptr);
  ASSERT_EQ(engine->Device->BeginScene(), D3D_OK);
  engine->Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // Blending starts off, the opposite of what a batch needs, so both the switch in BeginDraw and
  // the restoring in EndDraw can be seen.
  engine->Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  int mark = static_cast<int>(Log().size());
  s->Draw(10, 10, t, 0xFFFFFFFFu);  // before BeginDraw: nothing
  EXPECT_EQ(Find("Draw(", mark), -1);

  s->BeginDraw();
  mark = static_cast<int>(Log().size());
  // Left and right are both 2, so scaling to a width of 40 would divide by zero.
  RECT empty{2, 1, 2, 3};
  s->DrawRectScaled(0, 0, 40, 40, empty, t, false, 0xFFFFFFFFu);  // zero width to a target size
  s->DrawScaled(0, 0, 40, 40, TVXTexture{}, false, 0xFFFFFFFFu);    // no texture
  EXPECT_EQ(Find("Draw(", mark), -1);
  s->DrawRectRotatedScaled(5, 5, 2, 2, RECT{0, 0, 5, 3}, t, 45, 5, 3, -1, 0, true, 0x80FFFFFFu);
  // A quad is a strip (5) of 2 triangles. Its vertex takes 28 bytes: four floats of position, a
  // colour and two texture coordinates.
  EXPECT_TRUE(InOrder({"SetTexture(0, texture)", "SetVertexShader(0x00000144)", "Draw(5, 2, stride 28)"}, mark));
  DWORD v = 0;
  engine->Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, TRUE);
  s->EndDraw();
  engine->Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, FALSE);
  engine->Device->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, D3DZB_TRUE);
  // The texture must be unbound after the batch. GetTexture adds a reference to what it returns,
  // so a null result leaves nothing to release.
  IDirect3DBaseTexture8* bound = nullptr;
  engine->Device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);

  // The engine's font draws its glyph quads the same way.
  ASSERT_NE(engine->Font->Font, nullptr);
  mark = static_cast<int>(Log().size());
  engine->Font->DrawText(3, 4, "Hi!", 0xFFFFFFFFu);
  // A list (4) of 6 triangles, two for each of the three characters. The text needs no BeginDraw
  // and unbinds its texture itself.
  EXPECT_TRUE(InOrder({"SetTexture(0, texture)", "Draw(4, 6, stride 28)", "SetTexture(0, null)"}, mark));
  engine->Device->EndScene();
  t.Texture->Release();
}

TEST_F(TextureTest, CreateVertexBufferFillsOrRaisesItsErrors) {
  const TTLVertex quad[2] = {MakeTLVertex(1, 2, 3, 4, 0xFF00FF00u, 5, 6), MakeTLVertex(7, 8, 9, 1, 0, 0, 1)};
  IDirect3DVertexBuffer8* b = nullptr;
  CreateVertexBuffer(engine->Device, D3DUSAGE_WRITEONLY, FVF_TLVERTEX, D3DPOOL_MANAGED, quad, sizeof quad, b);
  ASSERT_NE(b, nullptr);
  BYTE* p = nullptr;
  ASSERT_EQ(b->Lock(0, 0, &p, 0), D3D_OK);
  // The second vertex is read as well, to show that the copy covers the whole array and not just
  // its start.
  EXPECT_EQ(reinterpret_cast<TTLVertex*>(p)[1].Y, 8.0f);
  EXPECT_EQ(reinterpret_cast<TTLVertex*>(p)[0].Color, 0xFF00FF00u);
  b->Unlock();

  // Null data with a size of 576 makes a buffer without filling it. The last argument is read as
  // well as written, so it must be null or a live buffer on entry.
  CreateVertexBuffer(engine->Device, 0, FVF_VERTEX, D3DPOOL_MANAGED, nullptr, 576, b);  // old one released
  ASSERT_NE(b, nullptr);
  D3DVERTEXBUFFER_DESC d;
  b->GetDesc(&d);
  EXPECT_EQ(d.Size, 576u);

  Dev()->failVertexBuffers = true;
  try {
    CreateVertexBuffer(engine->Device, 0, FVF_VERTEX, D3DPOOL_MANAGED, quad, sizeof quad, b);
    FAIL() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "CreateVertexBuffer: Error create Vertexbuffer");
  }
  // After a failure the variable is null even though it held a buffer before the call, so the
  // caller is not left with a stale pointer.
  EXPECT_EQ(b, nullptr);
  Dev()->failVertexBuffers = false;
}

}  // namespace
