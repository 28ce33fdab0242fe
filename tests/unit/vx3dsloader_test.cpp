/*
 * Builds 3DS files byte by byte, loads them through T3DSLoader and checks the model that comes
 * out, or the error text and the unchanged model when loading is refused. EditorFile supplies the
 * outer chunks, and helpers such as TriangleObject, Material and Node fill them through callbacks
 * that share one chunk writer. Begin and End calls must pair up, because nesting in the writer is
 * nesting in the file. The tests go from axis conversion through materials and keyframe tracks to
 * damaged input, where one good file is altered in place or a faulty chunk is written by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/u_vx3dsloader.h"
#include "tools/mkdata/mk_3ds.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Uses a new loader for each call, so nothing carries over between files. The error text is
// fetched after success too, which lets a test print it when a file loads or fails unexpectedly.
bool LoadBytes(const Bytes& b, T3DModel& m, std::string* error = nullptr) {
  T3DSLoader loader;
  bool ok = loader.LoadFromMemory(m, b.data(), b.size());
  if (error) *error = loader.ErrorText();
  return ok;
}

// A main chunk around an editor chunk (with its mesh version) whose rest Body writes.
Bytes EditorFile(const std::function<void(T3DSChunkWriter&)>& Body,
                 const std::function<void(T3DSChunkWriter&)>& Keyframer = nullptr) {
  T3DSChunkWriter w;
  w.Begin(CHUNK_MAIN);
  w.Begin(CHUNK_EDITOR);
  // The loader drops the first sub-chunk of the editor chunk without looking at its id. Without
  // this one, the first thing Body writes would be lost.
  w.Begin(CHUNK_MESH_VERSION);
  w.U32(3);
  w.End();
  Body(w);
  w.End();
  // The keyframer chunk is a sibling of the editor chunk and comes after it, so the objects that
  // its nodes name have already been read. Without a callback the chunk is left out altogether.
  if (Keyframer) {
    w.Begin(CHUNK_KEYFRAMER);
    Keyframer(w);
    w.End();
  }
  w.End();
  return w.Bytes();
}

// Writes the floats with no count in front; where a chunk needs a count, the caller writes it
// first and must keep the two in step.
void Floats(T3DSChunkWriter& w, std::initializer_list<float> fs) {
  for (float f : fs) w.Float(f);
}

// Writes one complete material. An empty texture name leaves out the whole texture map chunk
// instead of writing an empty file name, and that is how a test gets a material without a texture.
void Material(T3DSChunkWriter& w, const std::string& name, const std::string& texture, std::uint8_t r,
              std::uint8_t g, std::uint8_t b) {
  w.Begin(CHUNK_MATERIAL);
  w.Begin(CHUNK_MATERIAL_NAME);
  w.Name(name);
  w.End();
  w.Begin(CHUNK_DIFFUSE);
  w.Begin(CHUNK_COLOR_24);
  w.U8(r);
  w.U8(g);
  w.U8(b);
  w.End();
  w.Begin(CHUNK_COLOR_24_GAMMA);  // the gamma copy is met at the material level and skipped
  w.U8(1);
  w.U8(2);
  w.U8(3);
  w.End();
  w.End();
  if (!texture.empty()) {
    w.Begin(CHUNK_TEXTURE_MAP);
    w.Begin(0xA351);  // map parameters: skipped
    w.U16(0);
    w.End();
    w.Begin(CHUNK_MAP_FILE);
    w.Name(texture);
    w.End();
    w.End();
  }
  w.End();
}

// An object with one triangle and the given face-material names inside its face list.
void TriangleObject(T3DSChunkWriter& w, const std::string& name, std::vector<std::string> faceMaterials = {}) {
  // The name stands directly in the object chunk, before any sub-chunk, and ends with a zero byte.
  // The mesh chunk follows it inside the same object.
  w.Begin(CHUNK_OBJECT);
  w.Name(name);
  w.Begin(CHUNK_TRIMESH);
  w.Begin(CHUNK_VERTICES);
  w.U16(3);
  Floats(w, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  w.End();
  w.Begin(CHUNK_TEXCOORDS);
  w.U16(3);
  Floats(w, {0.25f, 0.75f, 0.5f, 0.5f, 1, 0});
  w.End();
  w.Begin(CHUNK_FACES);
  w.U16(1);
  w.U16(0);
  w.U16(1);
  w.U16(2);
  // The fourth word of a face record is not a vertex index. With three vertices a 7 would be out
  // of range, yet this object loads and its face has just three indices.
  w.U16(7);
  // Face materials are sub-chunks that follow the face records inside the face chunk, so the
  // reader has to step over exactly count records to find them. Here one record of four words, 8
  // bytes, comes first.
  for (const std::string& m : faceMaterials) {
    w.Begin(CHUNK_FACE_MATERIAL);
    w.Name(m);
    // A list of the faces that use this material: one entry, face number 0.
    w.U16(1);
    w.U16(0);
    w.End();
  }
  w.Begin(CHUNK_SMOOTHING);
  w.U32(1);
  w.End();
  w.End();
  w.Begin(CHUNK_MESH_MATRIX);
  // Twelve different numbers let each cell of the loaded matrix show which float it came from. The
  // 3x3 part arrives transposed and with Y and Z swapped, so its first row is 1, 7, 4; the last
  // three floats become the bottom row 10, 12, 11.
  Floats(w, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  w.End();
  w.End();
  w.End();
}

// Writes a keyframer node. The header must come before whatever rest adds, because its name picks
// the object that the following pivot and tracks belong to. A parent of 0xFFFF means no parent and
// is loaded as -1.
void Node(T3DSChunkWriter& w, const std::string& name, std::uint16_t parent,
          const std::function<void(T3DSChunkWriter&)>& rest = nullptr) {
  w.Begin(CHUNK_OBJECT_NODE);
  w.Begin(CHUNK_NODE_HEADER);
  w.Name(name);
  w.U16(0x4000);
  w.U16(0);
  w.U16(parent);
  w.End();
  if (rest) rest(w);
  w.End();
}

// Writes the 14 bytes in front of the keys: one word, two double words and the key count. The
// count is written as given and not checked against the keys that follow, which lets a test
// overstate it.
void TrackHeader(T3DSChunkWriter& w, std::uint32_t count) {
  w.U16(0);
  w.U32(0);
  w.U32(0);
  w.U32(count);
}

// ---- coordinates ----

TEST(T3DSLoaderTest, SwapsYAndZAndReversesFaces) {
  T3DModel m;
  ASSERT_TRUE(LoadBytes(EditorFile([](T3DSChunkWriter& w) { TriangleObject(w, "Tri"); }), m));
  ASSERT_EQ(m.ObjectCount, 1);
  const T3DObject& o = m.Objects[0];
  EXPECT_EQ(o.Name, "Tri");
  ASSERT_EQ(o.VertexCount, 3);
  // The file's vertex (1, 2, 3) becomes (1, 3, 2): Y and Z change places.
  EXPECT_EQ(o.Vertices[0], D3DXVECTOR3(1, 3, 2));
  EXPECT_EQ(o.Vertices[2], D3DXVECTOR3(7, 9, 8));
  ASSERT_EQ(o.FaceCount, 1);
  // Swapping two axes mirrors the mesh, which turns the winding of each triangle around. Reversing
  // 0, 1, 2 to 2, 1, 0 keeps the front side in front.
  EXPECT_EQ(o.Faces[0], (T3DFace{2, 1, 0}));
  ASSERT_EQ(o.TexCoordCount, 3);
  EXPECT_EQ(o.TexCoords[0].U, 0.25f);
  EXPECT_EQ(o.TexCoords[0].V, 0.75f);
  // Mesh matrix rows (f1, f7, f4), (f3, f9, f6), (f2, f8, f5), (f10, f12, f11).
  EXPECT_EQ(o.MeshMatrix, D3DXMATRIX(1, 7, 4, 0, 3, 9, 6, 0, 2, 8, 5, 0, 10, 12, 11, 1));
  // Never met: material chunk, node header.
  EXPECT_EQ(o.MaterialIndex, 0);
  EXPECT_EQ(o.ParentIndex, 0);
  EXPECT_EQ(o.PositionKeyCount, 0);
}

TEST(T3DSLoaderTest, NotA3dsFileLeavesTheModelAlone) {
  T3DModel m;
  // The model starts with content, so a loader that cleared it before checking the file would be
  // noticed.
  m.ObjectCount = 1;
  m.Objects.resize(1);
  m.Objects[0].Name = "kept";
  T3DSChunkWriter w;
  // The main id is 0x4D4D, so this differs by one in the low byte. The chunk is otherwise well
  // formed, which leaves the id as the reason for refusal.
  w.Begin(0x4D4C);
  w.U32(0);
  w.End();
  std::string error;
  EXPECT_FALSE(LoadBytes(w.Bytes(), m, &error));
  EXPECT_NE(error.find("not 3DS"), std::string::npos) << error;
  ASSERT_EQ(m.ObjectCount, 1);
  EXPECT_EQ(m.Objects[0].Name, "kept");
}

TEST(T3DSLoaderTest, EditorChunkLosesItsFirstSubChunkWhateverItIs) {
  T3DSChunkWriter w;
  w.Begin(CHUNK_MAIN);
  w.Begin(CHUNK_EDITOR);
  // A complete, valid object is dropped here just as a version chunk would be: the choice goes by
  // position, not by id.
  TriangleObject(w, "Lost");  // stands where the mesh version belongs
  TriangleObject(w, "Kept");
  w.End();
  w.End();
  T3DModel m;
  ASSERT_TRUE(LoadBytes(w.Bytes(), m));
  ASSERT_EQ(m.ObjectCount, 1);
  EXPECT_EQ(m.Objects[0].Name, "Kept");
}

TEST(T3DSLoaderTest, LoadCopiesTheStreamOrOpensTheFile) {
  Bytes file = EditorFile([](T3DSChunkWriter& w) { TriangleObject(w, "Tri"); });
  TMemoryStream s;
  s.Memory = file;
  // A position in the middle of the data shows that loading starts at byte 0 whatever the position
  // is. Reading from byte 17 would not find the main header.
  s.Position = 17;
  T3DModel m;
  T3DSLoader loader;
  ASSERT_TRUE(loader.Load(m, "", &s));
  EXPECT_EQ(m.ObjectCount, 1);
  EXPECT_EQ(s.Position, 17u);  // the caller's stream is left as it was

  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time from overwriting or
  // removing each other's file.
  fs::path path = fs::temp_directory_path() / ("skelvane-3ds-" + std::to_string(::getpid()) + ".3ds");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  T3DModel fromFile;
  T3DSLoader fileLoader;
  EXPECT_TRUE(fileLoader.Load(fromFile, path.string(), nullptr));
  EXPECT_EQ(fromFile.ObjectCount, 1);
  // Removing the file also sets up the next check: the same path now stands for a missing file,
  // and the error must name it.
  fs::remove(path);
  T3DModel missing;
  T3DSLoader missingLoader;
  EXPECT_FALSE(missingLoader.Load(missing, path.string(), nullptr));
  EXPECT_NE(missingLoader.ErrorText().find(path.string()), std::string::npos);
}

// ---- materials ----

TEST(T3DSLoaderTest, MaterialLookupByFaceMaterialName) {
  struct Case {
    const char* what;
    std::vector<std::string> faceMaterials;
    bool withMaterials;
    // The expected index counts materials in the order written below: 0 for Wood, 1 for the name
    // with the byte F6, 2 for Stone. A name that is looked up without success gives -1, but a file
    // with no materials leaves the starting 0.
    int index;
    // This flag does not always agree with the final index. With the face materials Stone and then
    // Wood, Stone gives index 2 and sets the flag; Wood then changes the index to 0 but does not
    // clear the flag, so an untextured material ends up beside a true flag.
    bool hasTexture;
  };
  const Case cases[] = {
      {"first matches exactly", {"Wood"}, true, 0, false},
      {"letters without regard to case", {"sTONE"}, true, 2, true},
      {"other bytes exactly", {"St\xD6NE"}, true, -1, false},
      {"no match gives -1", {"Glass"}, true, -1, false},
      {"the second face material decides", {"Stone", "Wood"}, true, 0, true},
      {"no materials keeps 0", {"Stone"}, false, 0, false},
  };
  for (const Case& c : cases) {
    Bytes file = EditorFile([&](T3DSChunkWriter& w) {
      if (c.withMaterials) {
        Material(w, "Wood", "", 10, 20, 30);
        Material(w, "St\xF6ne", "", 0, 0, 0);  // ö: matches neither "Stone" nor "StÖNE"
        Material(w, "Stone", "STONE.PNG", 200, 201, 202);
      }
      TriangleObject(w, "Tri", c.faceMaterials);
    });
    T3DModel m;
    ASSERT_TRUE(LoadBytes(file, m)) << c.what;
    EXPECT_EQ(m.Objects[0].MaterialIndex, c.index) << c.what;
    EXPECT_EQ(m.Objects[0].HasTexture, c.hasTexture) << c.what;
  }
}

TEST(T3DSLoaderTest, MaterialFields) {
  Bytes file = EditorFile([](T3DSChunkWriter& w) {
    Material(w, "Stone", "STONE.PNG", 200, 201, 202);
    // A float colour: its first three bytes are taken as they are.
    w.Begin(CHUNK_MATERIAL);
    w.Begin(CHUNK_MATERIAL_NAME);
    w.Name("Float");
    w.End();
    w.Begin(CHUNK_DIFFUSE);
    w.Begin(CHUNK_COLOR_FLOAT);
    Floats(w, {1.0f, 0.5f, 0.25f});  // 1.0f is 00 00 80 3F
    w.End();
    w.End();
    w.End();
  });
  T3DModel m;
  ASSERT_TRUE(LoadBytes(file, m));
  ASSERT_EQ(m.MaterialCount, 2);
  EXPECT_EQ(m.Materials[0].Name, "Stone");
  EXPECT_EQ(m.Materials[0].TextureFile, "STONE.PNG");
  // These are the bytes of the plain colour. Had the gamma copy been taken for the colour, the
  // three values would be 1, 2 and 3.
  EXPECT_EQ(m.Materials[0].Color.R, 200);
  EXPECT_EQ(m.Materials[0].Color.G, 201);
  EXPECT_EQ(m.Materials[0].Color.B, 202);
  EXPECT_EQ(m.Materials[1].Color.R, 0x00);
  EXPECT_EQ(m.Materials[1].Color.G, 0x00);
  // The third byte of 1.0f, not a converted blue of 0.25f. The remaining nine bytes of the float
  // colour have no effect.
  EXPECT_EQ(m.Materials[1].Color.B, 0x80);
  EXPECT_EQ(m.Materials[1].TextureFile, "");
}

// ---- keyframer ----

TEST(T3DSLoaderTest, NodesGiveParentsPivotsAndTracks) {
  Bytes file = EditorFile(
      [](T3DSChunkWriter& w) {
        TriangleObject(w, "Root");
        TriangleObject(w, "Child");
        TriangleObject(w, "Loose");
      },
      [](T3DSChunkWriter& w) {
        w.Begin(CHUNK_FRAME_RANGE);
        w.U32(5);
        w.U32(80);
        w.End();
        Node(w, "Root", 0xFFFF, [](T3DSChunkWriter& w) {
          w.Begin(CHUNK_PIVOT);
          Floats(w, {1, 2, 3});
          w.End();
          w.Begin(CHUNK_POSITION_TRACK);
          TrackHeader(w, 3 | 0x50000u);  // only the low 16 bits count
          w.U32(0);
          w.U16(0);
          Floats(w, {0, 1, 2});
          w.U32(10);
          w.U16(0);
          Floats(w, {5, 5, 5});
          w.U32(10 | 0x10000u);  // frame 10 again (high bits dropped): replaces the key before
          w.U16(0);
          Floats(w, {10, 11, 12});
          w.End();
        });
        // A dummy node: no object of that name; its pivot and tracks must be passed over.
        Node(w, "$$$DUMMY", 0, [](T3DSChunkWriter& w) {
          w.Begin(CHUNK_PIVOT);
          Floats(w, {9, 9, 9});
          w.End();
        });
        Node(w, "Child", 0, [](T3DSChunkWriter& w) {
          w.Begin(CHUNK_SCALE_TRACK);
          TrackHeader(w, 1);
          w.U32(0);
          w.U16(0);
          Floats(w, {1, 2, 3});
          w.End();
        });
        // If case were ignored here, as it is for material names, this node would match Child and
        // change its parent from 0 to 1. The parent check on Child below would then fail.
        Node(w, "child", 1);  // names of nodes are matched exactly: this one names nothing
      });
  T3DModel m;
  ASSERT_TRUE(LoadBytes(file, m));
  EXPECT_EQ(m.FirstFrame, 5.0f);
  EXPECT_EQ(m.LastFrame, 80.0f);
  ASSERT_EQ(m.ObjectCount, 3);
  const T3DObject& root = m.Objects[0];
  EXPECT_EQ(root.ParentIndex, -1);
  // The pivot goes through the same Y and Z swap as a vertex. It also shows that the dummy's 9, 9,
  // 9 did not land on the object named before it.
  EXPECT_EQ(root.Pivot, D3DXVECTOR3(1, 3, 2));
  // Three keys are in the file but two remain: frame 0, and frame 10 with the value of the later
  // key. Keeping both keys of frame 10 would leave two keys with no frames between them.
  ASSERT_EQ(root.PositionKeyCount, 2);
  EXPECT_EQ(root.PositionKeys[0].Frame, 0);
  EXPECT_EQ(root.PositionKeys[1].Frame, 10);
  EXPECT_EQ(root.PositionKeys[1].Value, D3DXVECTOR3(10, 12, 11));
  const T3DObject& child = m.Objects[1];
  EXPECT_EQ(child.ParentIndex, 0);
  EXPECT_EQ(child.Pivot, D3DXVECTOR3(0, 0, 0));
  ASSERT_EQ(child.ScaleKeyCount, 1);
  EXPECT_EQ(child.ScaleKeys[0].Value, D3DXVECTOR3(1, 3, 2));
  EXPECT_EQ(m.Objects[2].ParentIndex, 0);  // no node: stays as it started
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. The loader's sign therefore has to match that of the D3DX functions.
bool Near(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
         std::fabs(a.w - b.w) < 1e-5f;
}

// Each rotation key in the file turns on from the key before it. KeyRotation keeps that single
// step, while Rotation holds the product of the steps so far.
TEST(T3DSLoaderTest, RotationKeysAccumulate) {
  const float q = D3DX_PI / 2;
  // The nested callbacks capture keys by reference. That works because EditorFile runs them before
  // it returns, while keys still exists.
  auto file = [&](std::vector<std::pair<std::uint32_t, float>> keys) {
    return EditorFile([](T3DSChunkWriter& w) { TriangleObject(w, "Tri"); },
                      [&](T3DSChunkWriter& w) {
                        Node(w, "Tri", 0xFFFF, [&](T3DSChunkWriter& w) {
                          w.Begin(CHUNK_ROTATION_TRACK);
                          TrackHeader(w, static_cast<std::uint32_t>(keys.size()));
                          for (auto [frame, angle] : keys) {
                            w.U32(frame);
                            w.U16(0);
                            Floats(w, {angle, 0, 0, 1});  // about the file's Z: our Y
                          }
                          w.End();
                        });
                      });
  };
  D3DXVECTOR3 y(0, 1, 0);
  D3DXQUATERNION y90, y180, y45, y135;
  D3DXQuaternionRotationAxis(&y90, &y, q);
  D3DXQuaternionRotationAxis(&y180, &y, 2 * q);
  D3DXQuaternionRotationAxis(&y45, &y, q / 2);
  D3DXQuaternionRotationAxis(&y135, &y, 1.5f * q);

  T3DModel m;
  // Two steps of 90 degrees: the second key keeps 90 as its own step and reaches 180 in total.
  ASSERT_TRUE(LoadBytes(file({{0, q}, {10, q}}), m));
  const T3DObject& o = m.Objects[0];
  ASSERT_EQ(o.RotationKeyCount, 2);
  EXPECT_TRUE(Near(o.RotationKeys[0].KeyRotation, y90));
  EXPECT_TRUE(Near(o.RotationKeys[0].Rotation, y90));
  EXPECT_TRUE(Near(o.RotationKeys[1].KeyRotation, y90));
  EXPECT_TRUE(Near(o.RotationKeys[1].Rotation, y180));

  // A key of a frame already there replaces it and is accumulated from the key before it.
  T3DModel r;
  // The third key takes the place of the second, so its 45 degrees are added to the 90 of frame 0
  // and give 135. Adding them to the key being replaced would give 225.
  ASSERT_TRUE(LoadBytes(file({{0, q}, {10, q}, {10, q / 2}}), r));
  ASSERT_EQ(r.Objects[0].RotationKeyCount, 2);
  EXPECT_TRUE(Near(r.Objects[0].RotationKeys[1].KeyRotation, y45));
  EXPECT_TRUE(Near(r.Objects[0].RotationKeys[1].Rotation, y135));
}

// ---- bad input ----

// Writes a file with one deliberate fault.
struct BadCase {
  const char* what;
  // Builds the bytes when the case runs. Some of these functions refer to the good file by
  // reference, so the table must not outlive it.
  std::function<Bytes()> make;
  bool loads;  // a defined result rather than a failure
};

// Overwrites the length of the chunk whose header starts at the given offset. The length stands
// after the two id bytes, low byte first, so 5 is written as 05 00 00 00. The bytes are passed by
// value, which leaves the caller's file unchanged, and at() throws if the offset does not fit.
Bytes WithLength(Bytes b, std::size_t at, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) b.at(at + 2 + i) = static_cast<std::uint8_t>(length >> (8 * i));
  return b;
}

// Wraps the callback's chunks in a named object with a mesh. No vertices are added, so a face list
// needs its own vertex chunk in front of it.
Bytes ObjectWith(const std::function<void(T3DSChunkWriter&)>& inside) {
  return EditorFile([&](T3DSChunkWriter& w) {
    w.Begin(CHUNK_OBJECT);
    w.Name("Obj");
    w.Begin(CHUNK_TRIMESH);
    inside(w);
    w.End();
    w.End();
  });
}

TEST(T3DSLoaderTest, BadInput) {
  const Bytes good = EditorFile([](T3DSChunkWriter& w) { TriangleObject(w, "Tri"); });
  // Offsets: main header 0, editor header 6, mesh version 12..21, object header 22.
  const BadCase cases[] = {
      {"empty", [] { return Bytes{}; }, false},
      {"shorter than a header", [] { return Bytes{0x4D, 0x4D, 6, 0, 0}; }, false},
      {"main length under 6", [&] { return WithLength(good, 0, 5); }, false},
      {"main length past the end", [&] { return WithLength(good, 0, static_cast<std::uint32_t>(good.size() + 1)); }, false},
      {"cut short", [&] { return Bytes(good.begin(), good.end() - 7); }, false},
      {"child length 0", [&] { return WithLength(good, 22, 0); }, false},
      {"child length under 6", [&] { return WithLength(good, 12, 3); }, false},
      {"child length past its parent", [&] { return WithLength(good, 12, 0x7FFFFFF0); }, false},
      {"header cut off at the end of a parent",
       [] {
         T3DSChunkWriter w;
         w.Begin(CHUNK_MAIN);
         w.Begin(CHUNK_EDITOR);
         w.Begin(CHUNK_MESH_VERSION);
         w.U32(3);
         w.End();
         w.U16(CHUNK_OBJECT);  // 3 bytes of a header
         w.U8(9);
         w.End();
         w.End();
         return w.Bytes();
       },
       false},
      {"vertex count past the chunk",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_VERTICES);
           // Two vertices need 24 bytes but 12 follow. The count has to be checked against the
           // bytes left in the chunk before reading.
           w.U16(2);
           Floats(w, {1, 2, 3});
           w.End();
         });
       },
       false},
      {"face count past the chunk",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_FACES);
           // The largest count a word can hold, with no face after it: 65535 records of 8 bytes
           // would need 524280 bytes.
           w.U16(0xFFFF);
           w.End();
         });
       },
       false},
      {"texture coordinate count past the chunk",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_TEXCOORDS);
           w.U16(3);
           Floats(w, {1, 2});
           w.End();
         });
       },
       false},
      {"face index past the vertex count",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_VERTICES);
           w.U16(3);
           Floats(w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
           w.End();
           w.Begin(CHUNK_FACES);
           w.U16(1);
           w.U16(0);
           w.U16(1);
           // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range.
           w.U16(3);
           w.U16(0);
           w.End();
         });
       },
       false},
      {"faces without vertices",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_FACES);
           w.U16(1);
           // One face with all indices 0. Even 0 is out of range when the mesh has no vertices.
           for (int i = 0; i < 4; ++i) w.U16(0);
           w.End();
         });
       },
       false},
      {"object name without its end",
       [] {
         return EditorFile([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_OBJECT);
           w.U8('A');
           w.U8('B');
           w.End();
         });
       },
       false},
      {"material name without its end",
       [] {
         return EditorFile([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_MATERIAL);
           w.Begin(CHUNK_MATERIAL_NAME);
           w.U8('A');
           w.End();
           w.End();
         });
       },
       false},
      {"key count past the track",
       [] {
         return EditorFile([](T3DSChunkWriter& w) { TriangleObject(w, "Tri"); },
                           [](T3DSChunkWriter& w) {
                             Node(w, "Tri", 0xFFFF, [](T3DSChunkWriter& w) {
                               w.Begin(CHUNK_POSITION_TRACK);
                               // Promises two keys, while one key of 18 bytes follows: a 4-byte
                               // frame, a 2-byte word and three floats.
                               TrackHeader(w, 2);
                               w.U32(0);
                               w.U16(0);
                               Floats(w, {1, 2, 3});
                               w.End();
                             });
                           });
       },
       false},
      {"colour sub-chunk past the colour chunk",
       [] {
         return EditorFile([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_MATERIAL);
           w.Begin(CHUNK_DIFFUSE);
           // The header is written by hand because Begin and End would fill in a length that fits.
           // It claims 40 bytes where the enclosing colour chunk has 7 left.
           w.U16(CHUNK_COLOR_24);
           w.U32(40);
           w.U8(1);
           w.End();
           w.End();
         });
       },
       false},
      {"chunks nested without end",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           // Each of the 200 levels has a correct length and lies within its parent, so length
           // checks alone would accept the file. Refusing it takes a limit on the nesting depth.
           for (int i = 0; i < 200; ++i) w.Begin(CHUNK_TRIMESH);
           for (int i = 0; i < 200; ++i) w.End();
         });
       },
       false},
      // Defined results.
      {"no objects", [] { return EditorFile([](T3DSChunkWriter&) {}); }, true},
      {"an empty main chunk", [] { return Bytes{0x4D, 0x4D, 6, 0, 0, 0}; }, true},
      {"trailing bytes after the main chunk",
       [&] {
         Bytes b = good;
         // The main chunk's own length ends the reading, so an extra byte behind it does no harm.
         // A length that runs past the data is refused instead.
         b.push_back(0xAB);
         return b;
       },
       true},
      {"a colour chunk with a short colour",
       [] {
         return EditorFile([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_MATERIAL);
           w.Begin(CHUNK_DIFFUSE);
           w.Begin(CHUNK_COLOR_24);
           w.U8(7);
           w.End();
           w.End();
           w.End();
         });
       },
       true},
      {"a texture coordinate list longer than its count",
       [] {
         return ObjectWith([](T3DSChunkWriter& w) {
           w.Begin(CHUNK_TEXCOORDS);
           w.U16(1);
           Floats(w, {1, 2, 0, 0, 0, 0});  // would read as chunks of length 0
           w.End();
         });
       },
       true},
  };
  for (const BadCase& c : cases) {
    T3DModel m;
    // The marker material shows whether a refused file touched the model. Failures found deep
    // inside a mesh or track must leave it as it was too, so the loader may not fill the caller's
    // model as it goes.
    m.MaterialCount = 1;
    m.Materials.resize(1);
    m.Materials[0].Name = "before";
    std::string error;
    bool ok = LoadBytes(c.make(), m, &error);
    EXPECT_EQ(ok, c.loads) << c.what << ": " << error;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << c.what;
      ASSERT_EQ(m.MaterialCount, 1) << c.what;  // the model is as it was
      EXPECT_EQ(m.Materials[0].Name, "before") << c.what;
      EXPECT_EQ(m.ObjectCount, 0) << c.what;
    }
  }
}

// Every number of a model is finite and within MAX_3DS_VALUE; one that is not refuses the file,
// naming its chunk. Each place is tried with NaN, infinity and 1e38, and with the limit itself.
TEST(T3DSLoaderTest, NumbersOutsideTheModelRangeAreRefused) {
  struct Place {
    const char* what;
    // The chunk id expected in the error text, which ties a refusal to the value under test and
    // not to some other fault in the file.
    std::uint16_t chunk;
    std::function<Bytes(float)> make;
  };
  auto track = [](std::uint16_t id, std::vector<float> values) {
    // The id and the values are captured by copy because this function is called long after track
    // has returned. The inner callbacks may use references, since they run within the call.
    return [id, values](float v) {
      return EditorFile([](T3DSChunkWriter& w) { TriangleObject(w, "Tri"); },
                        [&](T3DSChunkWriter& w) {
                          Node(w, "Tri", 0xFFFF, [&](T3DSChunkWriter& w) {
                            w.Begin(id);
                            // A pivot has three bare floats and no track header or key, so it is
                            // written here directly and the list passed in stays unused.
                            if (id == CHUNK_PIVOT) {
                              Floats(w, {1, v, 3});
                            } else {
                              TrackHeader(w, 1);
                              w.U32(0);
                              w.U16(0);
                              // A NaN in the list marks the slot to fill. With 1, hole, 3 and a
                              // test value of 1e38, the key is written as 1, 1e38, 3.
                              for (float f : values) w.Float(std::isnan(f) ? v : f);
                            }
                            w.End();
                          });
                        });
    };
  };
  const float hole = std::nanf("");  // where the value under test goes
  const Place places[] = {
      {"vertex", CHUNK_VERTICES,
       [](float v) {
         return ObjectWith([v](T3DSChunkWriter& w) {
           w.Begin(CHUNK_VERTICES);
           w.U16(2);
           Floats(w, {1, 2, 3, 4, v, 6});
           w.End();
         });
       }},
      {"texture coordinate", CHUNK_TEXCOORDS,
       [](float v) {
         return ObjectWith([v](T3DSChunkWriter& w) {
           w.Begin(CHUNK_TEXCOORDS);
           w.U16(1);
           Floats(w, {v, 0.5f});
           w.End();
         });
       }},
      {"mesh matrix", CHUNK_MESH_MATRIX,
       [](float v) {
         return ObjectWith([v](T3DSChunkWriter& w) {
           w.Begin(CHUNK_MESH_MATRIX);
           // The test value is the eleventh of the twelve floats, in the translation part of the
           // matrix.
           Floats(w, {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, v, 7});
           w.End();
         });
       }},
      {"pivot", CHUNK_PIVOT, track(CHUNK_PIVOT, {})},
      {"position key", CHUNK_POSITION_TRACK, track(CHUNK_POSITION_TRACK, {1, hole, 3})},
      {"scale key", CHUNK_SCALE_TRACK, track(CHUNK_SCALE_TRACK, {1, 1, hole})},
      {"rotation angle", CHUNK_ROTATION_TRACK, track(CHUNK_ROTATION_TRACK, {hole, 0, 0, 1})},
      {"rotation axis", CHUNK_ROTATION_TRACK, track(CHUNK_ROTATION_TRACK, {0.5f, hole, 0, 1})},
  };
  // The last value is finite and of ordinary size for a float, so a test for NaN and infinity
  // alone would let it through; the range check has to refuse it.
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e38f, -2e6f};
  for (const Place& p : places) {
    for (float v : bad) {
      T3DModel m;
      std::string error;
      EXPECT_FALSE(LoadBytes(p.make(v), m, &error)) << p.what << " " << v;
      // Eight bytes are enough: 0x, four hex digits for a 16-bit id and the closing zero make
      // seven. The loader's message must use the same upper-case, four-digit form.
      char id[8];
      std::snprintf(id, sizeof id, "0x%04X", p.chunk);
      EXPECT_NE(error.find(id), std::string::npos) << p.what << ": " << error;
      EXPECT_EQ(m.ObjectCount, 0) << p.what;
    }
    // The limit itself is allowed on both sides, so the loader's comparison must be inclusive.
    for (float v : {MAX_3DS_VALUE, -MAX_3DS_VALUE, 0.0f}) {
      T3DModel m;
      std::string error;
      EXPECT_TRUE(LoadBytes(p.make(v), m, &error)) << p.what << " " << v << ": " << error;
    }
  }
}

TEST(T3DSLoaderTest, DefinedResultsOfOddButWellFormedFiles) {
  // An object without keys, a range of zero frames, a long name cut to 254 characters.
  std::string longName(300, 'n');
  Bytes file = EditorFile([&](T3DSChunkWriter& w) { TriangleObject(w, longName); },
                          [](T3DSChunkWriter& w) {
                            w.Begin(CHUNK_FRAME_RANGE);
                            w.U32(7);
                            w.U32(7);
                            w.End();
                          });
  T3DModel m;
  ASSERT_TRUE(LoadBytes(file, m));
  const T3DObject& o = m.Objects[0];
  // The name is cut and not refused. The reader still has to move past all 300 characters and the
  // closing zero, or the mesh chunk after them would be misread.
  EXPECT_EQ(o.Name, std::string(MAX_3DS_NAME, 'n'));
  EXPECT_EQ(o.PositionKeyCount + o.RotationKeyCount + o.ScaleKeyCount, 0);
  EXPECT_TRUE(o.PositionKeys.empty());
  EXPECT_EQ(m.FirstFrame, 7.0f);
  EXPECT_EQ(m.LastFrame, 7.0f);
}

// Every prefix, and every byte overwritten, of a real sample file: never a crash or a read
// outside the data (the sanitizer build watches), and a truncated file never loads.
TEST(T3DSLoaderTest, DamagedSampleFiles) {
  const Bytes good = SampleAddOn().Bytes();
  // The lengths run from 0 to one byte short of the full file, so each prefix lacks at least one
  // byte that the main length promises.
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    T3DModel m;
    EXPECT_FALSE(LoadBytes(cut, m)) << n;
    // WithLength writes bytes 2 to 5, so a shorter prefix has no complete length to change and
    // at() would throw.
    if (n >= 6) {  // the main chunk made to fit: the cut is inside some inner chunk
      cut = WithLength(cut, 0, static_cast<std::uint32_t>(n));
      T3DModel m2;
      // The result is not checked, because a cut that falls exactly between two chunks can leave a
      // well-formed file.
      LoadBytes(cut, m2);
    }
  }
  for (std::size_t i = 0; i < good.size(); ++i)
    for (std::uint8_t v : {0x00, 0x05, 0x7F, 0xFF}) {
      Bytes bad = good;
      bad[i] = v;
      T3DModel m;
      // Either result is acceptable here, since an altered byte may be plain data such as a
      // coordinate. A refused file leaves the model empty, and the loops below then have nothing
      // to check.
      LoadBytes(bad, m);
      // Whatever does load must keep the rule that face indices stay below the vertex count,
      // because code that follows an index into the vertices depends on it.
      for (const T3DObject& o : m.Objects)
        for (const T3DFace& f : o.Faces)
          for (std::uint32_t idx : f) ASSERT_LT(idx, static_cast<std::uint32_t>(o.VertexCount));
    }
}

}  // namespace
