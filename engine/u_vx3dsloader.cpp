/*
 * Turns 3DS bytes into a T3DModel by one recursive walk over nested chunks. Load and
 * LoadFromMemory put the bytes in the loader's own Stream, Parse opens the main chunk, and the
 * level readers dispatch its children through WalkChildren. Each chunk counts what it has consumed
 * in BytesRead, which must stay in step with Stream.Position, because the next header is read from
 * wherever the last reader stopped. Object and material readers write to the last entry of the
 * model's lists, so that entry is added before its chunks are read. Faults are thrown up to Parse,
 * which drops the half-filled copy.
 */
#include "engine/u_vx3dsloader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/vcl/vcl_files.h"

namespace {

// Real files nest five or six levels deep; anything far deeper is broken data, and walking it
// would only use up the stack.
constexpr int MAX_CHUNK_DEPTH = 64;

// Raised by Fail and PlaceKey and caught in Parse, so broken data reaches the caller as False and
// a message.
class T3DSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "0x", four digits and the closing zero take 7 of the 8 bytes.
std::string Hex(std::uint16_t id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", id);
  return buf;
}

// Appends Key to Keys, or overwrites the key of the same frame; the index it went to.
template <typename Key>
std::size_t PlaceKey(std::vector<Key>& Keys, std::uint16_t Frame, const char* track) {
  // Keys stay in the order in which their frames first appear; nothing is sorted. Frames 0, 10, 0
  // give two keys, the third one overwriting index 0.
  for (std::size_t i = 0; i < Keys.size(); ++i)
    if (Keys[i].Frame == Frame) return i;
  // The object keeps its key counts in 16 bits. There are 65536 possible frame numbers, one more
  // than such a count can hold, so the limit can be reached even without duplicates.
  if (Keys.size() >= std::numeric_limits<std::uint16_t>::max())
    throw T3DSError(std::string("more ") + track + " keys than an object can hold");
  Keys.emplace_back();
  Keys.back().Frame = Frame;
  return Keys.size() - 1;
}

}  // namespace

T3DSLoader::T3DSLoader() : CurrentChunk(nullptr) {}

// Leaves ErrorText_ alone, because the load methods call this before the caller has read the
// message.
void T3DSLoader::Cleanup() {
  Stream.Clear();
  // Clearing alone may keep the allocation, so a loader that lives on would hold on to the size of
  // its last file.
  Stream.Memory.shrink_to_fit();
  CurrentChunk = nullptr;
  TempChunk = T3DSChunk();
}

bool T3DSLoader::Load(T3DModel& Model, const std::string& FileName, const TMemoryStream* Source) {
  ErrorText_.clear();
  if (Source) {
    Stream.Memory = Source->Memory;
  } else {
    try {
      Stream.Memory = LoadFileBytes(FileName);
    } catch (const Exception& e) {
      ErrorText_ = e.Message();
      Cleanup();
      return false;
    }
  }
  Stream.Position = 0;
  bool ok = Parse(Model);
  Cleanup();
  // Parse's messages name only chunks and objects, so the file is added here. The branch for a
  // file that cannot be opened has already returned with its own message.
  if (!ok && !FileName.empty()) ErrorText_ = FileName + ": " + ErrorText_;
  return ok;
}

bool T3DSLoader::LoadFromMemory(T3DModel& Model, const std::uint8_t* Data, std::size_t Size) {
  ErrorText_.clear();
  Stream.Memory.assign(Data, Data + Size);
  Stream.Position = 0;
  bool ok = Parse(Model);
  Cleanup();
  return ok;
}

// The walk fills a copy, so that data found broken half-way leaves the caller's model as it was.
bool T3DSLoader::Parse(T3DModel& Model) {
  // Starting from the caller's contents means that objects and materials are added to those
  // already in Model.
  T3DModel work = Model;
  Model_ = &work;
  // A fault leaves WalkChildren without its decrement, so the depth has to start afresh for each
  // parse.
  Depth_ = 0;
  try {
    // Chunk lengths are signed 32-bit; without this test the cast below could turn a huge size
    // negative.
    if (Stream.Size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      Fail("data too large for 3DS");
    T3DSChunk whole;  // stands for the data as a whole, so the main header is checked against it
    whole.Length = static_cast<std::int32_t>(Stream.Size());
    if (whole.Length < 6) Fail("not 3DS data (too short)");
    T3DSChunk main;
    ReadChunkHeader(main, whole);
    if (main.ID != CHUNK_MAIN) Fail("not 3DS data (first chunk " + Hex(main.ID) + ")");
    ReadMainChunks(main);
  } catch (const T3DSError& e) {
    ErrorText_ = e.what();
    Model_ = nullptr;
    return false;
  }
  Model_ = nullptr;
  // Reached only after the whole walk has succeeded.
  Model = std::move(work);
  return true;
}

void T3DSLoader::Fail(const std::string& Why) const { throw T3DSError(Why); }

void T3DSLoader::ReadBytes(T3DSChunk& Chunk, void* Dest, std::size_t Count) {
  // BytesRead never passes Length, so the first difference is not negative. The second test holds
  // the read to the stream itself, whatever the chunk claims.
  if (Count > static_cast<std::size_t>(Chunk.Length - Chunk.BytesRead) || Count > Stream.Size() - Stream.Position)
    Fail("chunk " + Hex(Chunk.ID) + " ends inside its data");
  std::memcpy(Dest, Stream.Data() + Stream.Position, Count);
  Stream.Position += Count;
  Chunk.BytesRead += static_cast<std::int32_t>(Count);
}

std::uint16_t T3DSLoader::ReadU16(T3DSChunk& Chunk) {
  std::uint8_t b[2];
  ReadBytes(Chunk, b, 2);
  // Low byte first, whatever the machine's own byte order: the bytes 10 41 (hex) give 0x4110.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t T3DSLoader::ReadU32(T3DSChunk& Chunk) {
  std::uint8_t b[4];
  ReadBytes(Chunk, b, 4);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

float T3DSLoader::ReadFloat(T3DSChunk& Chunk) {
  std::uint32_t bits = ReadU32(Chunk);
  float f;
  // Copying the bits avoids reading an integer through a float pointer, which the language does
  // not allow.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

float T3DSLoader::ReadValue(T3DSChunk& Chunk, const char* What) {
  const float f = ReadFloat(Chunk);
  // The finite test is needed on its own: a NaN compares false with everything and would pass the
  // range test.
  if (!std::isfinite(f) || std::fabs(f) > MAX_3DS_VALUE) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(f));
    Fail("chunk " + Hex(Chunk.ID) + ": " + What + " " + value + " is not a finite number within " +
         std::to_string(static_cast<long>(MAX_3DS_VALUE)));
  }
  return f;
}

void T3DSLoader::SkipRest(T3DSChunk& Chunk) {
  // No bounds check is needed, since ReadChunkHeader has already held Length to the room left in
  // the parent, and so on up to the size of the data.
  Stream.Position += static_cast<std::size_t>(Chunk.Length - Chunk.BytesRead);
  Chunk.BytesRead = Chunk.Length;
}

// Counts the 6 header bytes in Chunk but not in Parent. Whoever calls this must add
// Chunk.BytesRead to the parent once the chunk is done, or the parent's count falls behind the
// stream.
void T3DSLoader::ReadChunkHeader(T3DSChunk& Chunk, T3DSChunk& Parent) {
  std::int32_t room = Parent.Length - Parent.BytesRead;
  if (room < 6) Fail("a chunk header is cut off inside chunk " + Hex(Parent.ID));
  Chunk = T3DSChunk();
  Chunk.ID = CHUNK_MAIN;  // only for the messages of the two reads below
  // A provisional length that lets the two bounded reads through; the real one is set once it has
  // been checked.
  Chunk.Length = 6;
  std::uint16_t id = ReadU16(Chunk);
  std::uint32_t length = ReadU32(Chunk);
  Chunk.ID = id;
  // A smaller length would make the remaining byte count negative in the readers that follow.
  if (length < 6) Fail("chunk " + Hex(id) + " is shorter than its header");
  // Compared unsigned, so a length such as 0xFFFFFFFF fails here instead of turning into -1.
  if (length > static_cast<std::uint32_t>(room))
    Fail("chunk " + Hex(id) + " runs past the end of " + (Parent.ID ? "chunk " + Hex(Parent.ID) : "the data"));
  Chunk.Length = static_cast<std::int32_t>(length);
}

template <typename Handler>
void T3DSLoader::WalkChildren(T3DSChunk& Parent, Handler Handle) {
  if (++Depth_ > MAX_CHUNK_DEPTH) Fail("chunks nested too deep");
  T3DSChunk* previous = CurrentChunk;
  // The loop ends because every header takes at least 6 bytes from the parent.
  while (Parent.BytesRead < Parent.Length) {
    T3DSChunk child;
    ReadChunkHeader(child, Parent);
    CurrentChunk = &child;
    Handle(child);
    // Adds what the handler consumed, not the child's Length. A handler that stops early thus
    // makes the unread rest look like further children of Parent: a face chunk of 40 bytes left
    // after 16 goes on with the sub-chunk at byte 16.
    Parent.BytesRead += child.BytesRead;
  }
  // The child is a local of the loop, so the pointer must go back to the outer chunk before this
  // level ends.
  CurrentChunk = previous;
  --Depth_;
}

std::string T3DSLoader::ReadName(T3DSChunk& Chunk) {
  std::string name;
  for (;;) {
    if (Chunk.BytesRead >= Chunk.Length) Fail("a name in chunk " + Hex(Chunk.ID) + " has no end");
    std::uint8_t c;
    ReadBytes(Chunk, &c, 1);
    if (c == 0) break;
    // Reading goes on past the limit so that the stream stops just behind the zero byte, where the
    // caller's next data begins.
    if (name.size() < MAX_3DS_NAME) name.push_back(static_cast<char>(c));
  }
  return name;
}

// ---- main level ----

void T3DSLoader::ReadMainChunks(T3DSChunk& Previous) {
  WalkChildren(Previous, [this](T3DSChunk& chunk) {
    switch (chunk.ID) {
      case CHUNK_EDITOR:
        // Its first sub-chunk (normally the mesh version) is passed over whatever it is.
        if (chunk.BytesRead < chunk.Length) {
          // This header is read outside WalkChildren, so its bytes are added to the editor chunk
          // by hand two lines further down.
          ReadChunkHeader(TempChunk, chunk);
          SkipRest(TempChunk);
          chunk.BytesRead += TempChunk.BytesRead;
        }
        // The editor's children go through this same switch, which is how objects and materials
        // inside it are found.
        ReadMainChunks(chunk);
        break;
      case CHUNK_OBJECT: {
        // Added before its chunks are read, because the readers below fill Objects.back().
        Model_->Objects.emplace_back();
        Model_->ObjectCount += 1;
        Model_->Objects.back().Name = ReadName(chunk);
        ReadObjectChunks(chunk);
        const T3DObject& o = Model_->Objects.back();
        // Checked only when the whole object has been read, as its face list may come before its
        // vertex list. With 8 vertices the indices 0 to 7 pass and 8 fails.
        for (std::size_t f = 0; f < o.Faces.size(); ++f)
          for (std::uint32_t v : o.Faces[f])
            if (v >= static_cast<std::uint32_t>(o.VertexCount))
              Fail("object \"" + o.Name + "\": face " + std::to_string(f) + " uses vertex " + std::to_string(v) +
                   " of " + std::to_string(o.VertexCount));
        break;
      }
      case CHUNK_MATERIAL:
        Model_->Materials.emplace_back();
        Model_->MaterialCount += 1;
        ReadMaterialChunks(chunk);
        break;
      case CHUNK_KEYFRAMER:
        ReadKeyframerChunks(chunk);
        break;
      default:  // the file version and everything else
        SkipRest(chunk);
        break;
    }
  });
}

// ---- object level ----

void T3DSLoader::ReadObjectChunks(T3DSChunk& Previous) {
  WalkChildren(Previous, [this](T3DSChunk& chunk) {
    switch (chunk.ID) {
      // The mesh's own lists lie one level down and are handled by the same switch.
      case CHUNK_TRIMESH: ReadObjectChunks(chunk); break;
      case CHUNK_VERTICES: ReadVertexList(chunk); break;
      case CHUNK_FACES: ReadFaceList(chunk); break;  // its sub-chunks follow at this level
      case CHUNK_FACE_MATERIAL: ReadFaceMaterial(chunk); break;
      case CHUNK_TEXCOORDS: ReadTexCoords(chunk); break;
      case CHUNK_MESH_MATRIX: ReadMeshMatrix(chunk); break;
      default: SkipRest(chunk); break;
    }
  });
}

void T3DSLoader::ReadVertexList(T3DSChunk& Chunk) {
  T3DObject& o = Model_->Objects.back();
  std::uint16_t count = ReadU16(Chunk);
  // Each vertex is three 4-byte floats. Testing before the resize means a false count cannot cause
  // a large allocation: 100 vertices need 1200 bytes still in the chunk.
  if (std::size_t(count) * 12 > static_cast<std::size_t>(Chunk.Length - Chunk.BytesRead))
    Fail("object \"" + o.Name + "\": vertex count past the end of its chunk");
  o.Vertices.resize(count);
  for (D3DXVECTOR3& v : o.Vertices) {
    // Separate declarators are evaluated from left to right, so the file order holds. Reads placed
    // directly in the constructor's arguments would have no fixed order.
    float x = ReadValue(Chunk, "vertex coordinate"), y = ReadValue(Chunk, "vertex coordinate"),
          z = ReadValue(Chunk, "vertex coordinate");
    v = D3DXVECTOR3(x, z, y);
  }
  o.VertexCount = count;
  SkipRest(Chunk);
}

void T3DSLoader::ReadFaceList(T3DSChunk& Chunk) {
  T3DObject& o = Model_->Objects.back();
  std::uint16_t count = ReadU16(Chunk);
  // Each face is four 16-bit words: three indices and the flags.
  if (std::size_t(count) * 8 > static_cast<std::size_t>(Chunk.Length - Chunk.BytesRead))
    Fail("object \"" + o.Name + "\": face count past the end of its chunk");
  o.Faces.resize(count);
  for (T3DFace& f : o.Faces) {
    std::uint16_t a = ReadU16(Chunk), b = ReadU16(Chunk), c = ReadU16(Chunk);
    ReadU16(Chunk);  // edge flags
    // Swapping two axes mirrors the mesh, which would turn its faces inside out; reversing the
    // indices undoes that. Face 0, 1, 2 is stored as 2, 1, 0.
    f = T3DFace{c, b, a};
  }
  // No SkipRest here: the material group sits behind the faces inside this chunk, and WalkChildren
  // must find the stream at its header.
  o.FaceCount = count;
}

void T3DSLoader::ReadTexCoords(T3DSChunk& Chunk) {
  T3DObject& o = Model_->Objects.back();
  std::uint16_t count = ReadU16(Chunk);
  if (std::size_t(count) * 8 > static_cast<std::size_t>(Chunk.Length - Chunk.BytesRead))
    Fail("object \"" + o.Name + "\": texture coordinate count past the end of its chunk");
  // The count is not compared with the vertex count, so users of the model must allow for a
  // shorter or longer list.
  o.TexCoords.resize(count);
  for (T3DTexCoord& t : o.TexCoords) {
    t.U = ReadValue(Chunk, "texture coordinate");
    t.V = ReadValue(Chunk, "texture coordinate");
  }
  o.TexCoordCount = count;
  SkipRest(Chunk);
}

void T3DSLoader::ReadFaceMaterial(T3DSChunk& Chunk) {
  T3DObject& o = Model_->Objects.back();
  std::string name = ReadName(Chunk);
  // Only materials read so far can match. An object has a single index, so a later group replaces
  // an earlier one; a name that matches none gives -1, and with no materials at all the index
  // keeps its value.
  for (std::size_t i = 0; i < Model_->Materials.size(); ++i) {
    const T3DSMaterial& m = Model_->Materials[i];
    if (SameTextAscii(name, m.Name)) {
      o.MaterialIndex = static_cast<std::int32_t>(i);
      if (!m.TextureFile.empty()) o.HasTexture = true;
      break;
    }
    o.MaterialIndex = -1;
  }
  SkipRest(Chunk);  // the face count and face numbers of the group
}

void T3DSLoader::ReadMeshMatrix(T3DSChunk& Chunk) {
  T3DObject& o = Model_->Objects.back();
  float f[13];
  // Numbered from 1, so f[0] stays unused. The file's translation is f[10] to f[12], and its last
  // two entries change places below like those of any point.
  for (int i = 1; i <= 12; ++i) f[i] = ReadValue(Chunk, "mesh matrix entry");
  o.MeshMatrix = D3DXMATRIX(f[1], f[7], f[4], 0, f[3], f[9], f[6], 0, f[2], f[8], f[5], 0, f[10], f[12], f[11], 1);
  SkipRest(Chunk);
}

// ---- material level ----

void T3DSLoader::ReadMaterialChunks(T3DSChunk& Previous) {
  WalkChildren(Previous, [this](T3DSChunk& chunk) {
    T3DSMaterial& m = Model_->Materials.back();
    switch (chunk.ID) {
      case CHUNK_MATERIAL_NAME:
        m.Name = ReadName(chunk);
        SkipRest(chunk);
        break;
      case CHUNK_DIFFUSE: ReadMaterialColour(chunk); break;  // further sub-chunks follow at this level
      // The map's file name is a child of this chunk, so the same switch picks it up for the same
      // material.
      case CHUNK_TEXTURE_MAP: ReadMaterialChunks(chunk); break;
      case CHUNK_MAP_FILE:
        m.TextureFile = ReadName(chunk);
        SkipRest(chunk);
        break;
      default: SkipRest(chunk); break;
    }
  });
}

// The first three data bytes of the first colour sub-chunk, whatever its kind; a sub-chunk with
// fewer bytes sets only those it has.
void T3DSLoader::ReadMaterialColour(T3DSChunk& Chunk) {
  // An empty chunk has no header to read; the colour stays as it was.
  if (Chunk.BytesRead >= Chunk.Length) return;
  T3DSMaterial& m = Model_->Materials.back();
  ReadChunkHeader(TempChunk, Chunk);
  std::uint8_t rgb[3];
  // Limits the read to what the sub-chunk holds, since asking for 3 bytes of a shorter one would
  // fail the load.
  std::size_t n = std::min<std::size_t>(3, static_cast<std::size_t>(TempChunk.Length - TempChunk.BytesRead));
  ReadBytes(TempChunk, rgb, n);
  if (n > 0) m.Color.R = rgb[0];
  if (n > 1) m.Color.G = rgb[1];
  if (n > 2) m.Color.B = rgb[2];
  SkipRest(TempChunk);
  // Counted by hand, as this sub-chunk was not read by WalkChildren; what follows it is then read
  // as children of the material.
  Chunk.BytesRead += TempChunk.BytesRead;
}

// ---- keyframer ----

void T3DSLoader::ReadKeyframerChunks(T3DSChunk& Previous) {
  WalkChildren(Previous, [this](T3DSChunk& chunk) {
    switch (chunk.ID) {
      // Nodes find their object by name, so the objects must already have been read.
      case CHUNK_OBJECT_NODE: ReadNodeChunks(chunk); break;
      case CHUNK_FRAME_RANGE: {
        std::uint32_t first = ReadU32(chunk), last = ReadU32(chunk);
        Model_->FirstFrame = static_cast<float>(first);
        Model_->LastFrame = static_cast<float>(last);
        SkipRest(chunk);
        break;
      }
      default: SkipRest(chunk); break;
    }
  });
}

void T3DSLoader::ReadNodeChunks(T3DSChunk& Previous) {
  int object = -1;  // the node's object; none until a header names one
  WalkChildren(Previous, [this, &object](T3DSChunk& chunk) {
    if (chunk.ID == CHUNK_NODE_HEADER) {
      std::string name = ReadName(chunk);
      object = -1;
      // The first object of that name wins, and the comparison is exact, unlike the one for
      // materials, which goes through SameTextAscii.
      for (std::size_t i = 0; i < Model_->Objects.size(); ++i)
        if (Model_->Objects[i].Name == name) {
          object = static_cast<int>(i);
          break;
        }
      if (object >= 0) {
        ReadU16(chunk);  // two flag words
        ReadU16(chunk);
        std::uint16_t parent = ReadU16(chunk);
        // 0xFFFF marks a node without a parent.
        Model_->Objects[static_cast<std::size_t>(object)].ParentIndex = parent == 0xFFFF ? -1 : parent;
      }
      SkipRest(chunk);
      return;
    }
    if (object < 0) {  // a dummy node, or chunks before the header
      SkipRest(chunk);
      return;
    }
    T3DObject& o = Model_->Objects[static_cast<std::size_t>(object)];
    switch (chunk.ID) {
      case CHUNK_PIVOT: {
        float x = ReadValue(chunk, "pivot coordinate"), y = ReadValue(chunk, "pivot coordinate"),
              z = ReadValue(chunk, "pivot coordinate");
        o.Pivot = D3DXVECTOR3(x, z, y);
        break;
      }
      case CHUNK_POSITION_TRACK: ReadPositionTrack(chunk, o); break;
      case CHUNK_ROTATION_TRACK: ReadRotationTrack(chunk, o); break;
      case CHUNK_SCALE_TRACK: ReadScaleTrack(chunk, o); break;
      default: break;
    }
    // Passes over whatever the readers above left, and all of a chunk of unknown kind.
    SkipRest(chunk);
  });
}

// Ten bytes of flags and unused data, then the key count (low 16 bits), checked against the
// chunk: each key takes a frame (4), key flags (2) and KeySize bytes of values.
std::uint32_t T3DSLoader::ReadTrackHeader(T3DSChunk& Chunk, std::size_t KeySize) {
  std::uint8_t skip[10];
  ReadBytes(Chunk, skip, sizeof skip);
  std::uint32_t count = ReadU32(Chunk) & 0xFFFF;
  // Position and scale keys take 6 + 12 = 18 bytes, rotation keys 6 + 16 = 22. Ten position keys
  // therefore need 180 bytes after the header.
  if (std::size_t(count) * (6 + KeySize) > static_cast<std::size_t>(Chunk.Length - Chunk.BytesRead))
    Fail("key count past the end of track chunk " + Hex(Chunk.ID));
  return count;
}

void T3DSLoader::ReadPositionTrack(T3DSChunk& Chunk, T3DObject& Object) {
  std::uint32_t count = ReadTrackHeader(Chunk, 12);
  for (std::uint32_t k = 0; k < count; ++k) {
    auto frame = static_cast<std::uint16_t>(ReadU32(Chunk) & 0xFFFF);
    ReadU16(Chunk);  // key flags; no spline parameters are read
    float x = ReadValue(Chunk, "position"), y = ReadValue(Chunk, "position"), z = ReadValue(Chunk, "position");
    // A repeated frame gives back the index of the existing key, whose value is then replaced.
    std::size_t i = PlaceKey(Object.PositionKeys, frame, "position");
    Object.PositionKeys[i].Value = D3DXVECTOR3(x, z, y);
  }
  // Taken from the list, not from the header's count, because keys with equal frames were merged.
  Object.PositionKeyCount = static_cast<std::uint16_t>(Object.PositionKeys.size());
}

void T3DSLoader::ReadScaleTrack(T3DSChunk& Chunk, T3DObject& Object) {
  std::uint32_t count = ReadTrackHeader(Chunk, 12);
  for (std::uint32_t k = 0; k < count; ++k) {
    auto frame = static_cast<std::uint16_t>(ReadU32(Chunk) & 0xFFFF);
    ReadU16(Chunk);
    float x = ReadValue(Chunk, "scale"), y = ReadValue(Chunk, "scale"), z = ReadValue(Chunk, "scale");
    std::size_t i = PlaceKey(Object.ScaleKeys, frame, "scale");
    Object.ScaleKeys[i].Value = D3DXVECTOR3(x, z, y);
  }
  Object.ScaleKeyCount = static_cast<std::uint16_t>(Object.ScaleKeys.size());
}

// Each key holds its own rotation (angle, then axis); Rotation accumulates it after the
// rotations of every key before it.
void T3DSLoader::ReadRotationTrack(T3DSChunk& Chunk, T3DObject& Object) {
  std::uint32_t count = ReadTrackHeader(Chunk, 16);
  for (std::uint32_t k = 0; k < count; ++k) {
    auto frame = static_cast<std::uint16_t>(ReadU32(Chunk) & 0xFFFF);
    ReadU16(Chunk);
    float angle = ReadValue(Chunk, "rotation angle");
    float x = ReadValue(Chunk, "rotation axis"), y = ReadValue(Chunk, "rotation axis"),
          z = ReadValue(Chunk, "rotation axis");
    D3DXVECTOR3 axis(x, z, y);
    std::size_t i = PlaceKey(Object.RotationKeys, frame, "rotation");
    TRotationKey& key = Object.RotationKeys[i];
    D3DXQuaternionRotationAxis(&key.KeyRotation, &axis, angle);
    if (i == 0)
      key.Rotation = key.KeyRotation;
    else
      D3DXQuaternionMultiply(&key.Rotation, &key.KeyRotation, &Object.RotationKeys[i - 1].Rotation);
  }
  Object.RotationKeyCount = static_cast<std::uint16_t>(Object.RotationKeys.size());
}
