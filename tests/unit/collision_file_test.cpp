// Reading collision files: every part type with its offset, compounds and their handles, and
// files that must be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "physics/u_wkEvent.h"
#include "tests/unit/physics_scene.h"

namespace {

using TMatrix = TColWriter::TMatrix;

// x -> -y: a round shape's axis turned to stand upright, its +x end at the bottom.
TMatrix Downright(float x, float y, float z) { return {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Top is worked out by hand from the part's centre at y = 3 and its size, or from its own points
// for the tree and the hull.
struct TPartCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  float Top;  // height of the shape's top above (1, _, 0)
};

// Takes a plain function pointer, so the lambdas passed in can't capture anything. The part count
// has to be written before the part.
std::vector<std::uint8_t> One(void (*add)(TColWriter&)) {
  TColWriter w;
  w.PartCount(1);
  add(w);
  return w.Bytes;
}

// Drops a small probe sphere onto the shape at x = 1 (where the offsets put each shape) and
// returns the height of its first contact; NaN when it never touches.
float FirstContactHeight(const std::vector<std::uint8_t>& bytes, float dropFrom) {
  TScene s;
  auto ground = s.World.CreateMaterial();
  auto probe = s.World.CreateMaterial();
  // The base OnEnd runs first, then the height is kept only while it is still NaN, so later
  // contacts of a resting or bouncing probe don't overwrite the first.
  struct TFirst : TWKEvent {
    float Height = std::numeric_limits<float>::quiet_NaN();
    void OnEnd() override {
      TWKEvent::OnEnd();
      if (FContactCount > 0 && std::isnan(Height)) Height = FPosition.y;
    }
  } watch;
  // Registered for this pair of materials, which is why the shape and the probe each get their
  // own.
  ground->SetCollisionEvent(probe->GetGroupID(), &watch);
  TKRCollision* shape = s.Shape(bytes);
  s.Body(shape, 0, At(0, 0, 0), ground->GetGroupID());
  TColWriter w;
  w.PartCount(1);
  w.Sphere(0.05f, 0.05f, 0.05f, TColWriter::Translation(0, 0, 0));
  TKRBody* p = s.Body(s.Shape(w.Bytes), 1, At(1, dropFrom, 0), probe->GetGroupID());
  watch.WatchBody(p);
  // Stops at the first touch or after 200 steps, about 0.83 seconds. A miss leaves NaN, and
  // EXPECT_NEAR fails on that.
  for (int i = 0; i < 200 && !watch.HasTouched(); ++i) s.World.Update(1.0f / 240);
  return watch.Height;
}

TEST(CollisionFile, EveryPartTypeWithItsOffset) {
  // Sphere arguments are radii and box arguments full side lengths: the box top is 3 + 1.5 / 2 =
  // 3.75. The capsule's 1.6 includes its caps, giving 3 + 0.8 = 3.8, while the lying cylinder
  // rises only by its radius, to 3.4.
  const TPartCase cases[] = {
      {"sphere", One([](TColWriter& w) { w.Sphere(0.5f, 0.5f, 0.5f, TColWriter::Translation(1, 3, 0)); }), 3.5f},
      {"ellipsoid", One([](TColWriter& w) { w.Sphere(1, 0.25f, 1, TColWriter::Translation(1, 3, 0)); }), 3.25f},
      {"box", One([](TColWriter& w) { w.Box(2, 1.5f, 1, TColWriter::Translation(1, 3, 0)); }), 3.75f},
      {"tree", One([](TColWriter& w) {
         // Two triangles form a flat square at y = 3.2. A tree gets no offset matrix here, so its
         // height is in the vertices.
         w.Tree({{{-5, 3.2f, -5}}, {{5, 3.2f, -5}}, {{5, 3.2f, 5}}, {{-5, 3.2f, 5}}}, {{{0, 1, 2}}, {{0, 2, 3}}});
       }),
       3.2f},
      {"hull", One([](TColWriter& w) {
         // The fourth point is the peak over (1, _, 0). The last one lies inside the hull and must
         // not change the result.
         w.Hull({{{0, 2, -1}}, {{2, 2, -1}}, {{1, 2, 1}}, {{1, 3.6f, 0}}, {{1, 2.5f, 0}}});
       }),
       3.6f},
      // Round shapes lie along x; turned upright their height is the vertical extent.
      {"cone", One([](TColWriter& w) { w.Cone(0.5f, 1.2f, Downright(1, 3, 0)); }), 3.6f},
      {"capsule", One([](TColWriter& w) { w.Capsule(0.3f, 1.6f, TColWriter::UprightX(1, 3, 0)); }), 3.8f},
      {"cylinder", One([](TColWriter& w) { w.Cylinder(0.4f, 1.4f, TColWriter::UprightX(1, 3, 0)); }), 3.7f},
      {"cylinder lying", One([](TColWriter& w) { w.Cylinder(0.4f, 1.4f, TColWriter::Translation(1, 3, 0)); }), 3.4f},
      {"chamfer cylinder", One([](TColWriter& w) { w.ChamferCylinder(0.6f, 0.4f, TColWriter::UprightX(1, 3, 0)); }),
       3.2f},
  };
  for (const TPartCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The tolerance of 0.03 is smaller than the probe's radius of 0.05, so reporting the probe's
    // centre instead of the contact point would fail.
    EXPECT_NEAR(FirstContactHeight(c.Bytes, c.Top + 0.3f), c.Top, 0.03f);
  }
}

TEST(CollisionFile, CompoundPartsKeepTheirOffsets) {
  // An L of two boxes: the tall one at x = -1, the small one at x = 1 with its top at 3.5.
  TColWriter w;
  // The probe falls at x = 1. Swapped offsets would put the tall box's top there, and with both
  // offsets lost the boxes would end at x = 0.5 and the probe would miss them.
  w.PartCount(2);
  w.Box(1, 4, 1, TColWriter::Translation(-1, 2, 0));
  w.Box(1, 1, 1, TColWriter::Translation(1, 3, 0));
  EXPECT_NEAR(FirstContactHeight(w.Bytes, 4), 3.5f, 0.03f);
}

TEST(CollisionFile, OnePartIsSharedAndEveryCompoundIsNew) {
  TKRWorld world;
  NewtonWorld* h = world.GetHandle();
  {
    auto one = TKRCollision::CreateFromStream(h, StreamOf(BoxCol(1, 1, 1)));
    // A single part needs no compound, so repeated calls hand out the same handle and the world
    // counts one collision.
    EXPECT_EQ(one->GetCollision(), one->GetCollision());
    EXPECT_EQ(NewtonWorldGetCollisionCount(h), 1);
  }
  EXPECT_EQ(NewtonWorldGetCollisionCount(h), 0);

  TColWriter w;
  w.PartCount(3);
  for (int i = 0; i < 3; ++i) w.Box(1, 1, 1, TColWriter::Translation(static_cast<float>(i), 0, 0));
  auto three = TKRCollision::CreateFromStream(h, StreamOf(w.Bytes));
  EXPECT_EQ(three->FPartCount, 3);
  EXPECT_EQ(three->FParts.size(), 3u);
  EXPECT_EQ(NewtonWorldGetCollisionCount(h), 4);  // 3 parts, the compound built while reading
  NewtonCollision* first = three->GetCollision();
  EXPECT_EQ(NewtonWorldGetCollisionCount(h), 4);  // that compound was released for a new one
  // The body takes its own reference to the first compound, which therefore outlives the next
  // GetCollision call.
  auto body = std::make_unique<TKRBody>(h, first);
  NewtonCollision* second = three->GetCollision();
  EXPECT_NE(first, second);
  // Three parts, the compound held by the body and the new one held by the collision object.
  EXPECT_EQ(NewtonWorldGetCollisionCount(h), 5);  // the body keeps the first
  // What remains is the first compound with the three parts it is built from, so parts must live
  // as long as any compound that uses them.
  three.reset();
  // Freeing the collision object releases its compound too; the body keeps its own.
  EXPECT_EQ(NewtonWorldGetCollisionCount(h), 4);
  body.reset();
  EXPECT_EQ(NewtonWorldGetCollisionCount(h), 0);
}

std::vector<std::uint8_t> Truncate(std::vector<std::uint8_t> b, size_t n) {
  // Keeps the first n bytes. A larger n would pad with zeros, so callers stay at or below the
  // size.
  b.resize(n);
  return b;
}

struct TBadCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  const char* Message;  // part of the error text
};

TEST(CollisionFile, UnusableFilesAreRefusedWithoutAShape) {
  const TMatrix id = TColWriter::Translation(0, 0, 0);
  auto count = [](std::int32_t n) {
    TColWriter w;
    w.PartCount(n);
    return w.Bytes;
  };
  // The writers passed here become function pointers and can't capture id, so they build their
  // identity offsets themselves.
  auto raw = [](void (*f)(TColWriter&)) {
    TColWriter w;
    f(w);
    return w.Bytes;
  };
  // A valid compound, used below for its truncated prefixes and again as a file that must load.
  TColWriter two;
  two.PartCount(2);
  two.Box(1, 1, 1, id);
  two.Cylinder(0.5f, 1, id);
  // Each case breaks one rule, and its message text shows that this rule was the one to refuse it.
  // In the bad tree index case, for example, three vertices allow indices 0 to 2 and the triangle
  // names 3.
  std::vector<TBadCase> cases = {
      {"bad type", raw([](TColWriter& w) { w.PartCount(1); w.U8(8); }), "unknown part type 8"},
      {"no parts", count(0), "part count 0"},
      {"negative count", count(-3), "part count -3"},
      {"huge count", count(0x7fffffff), "above the limit"},
      {"empty", {}, "ends inside the part count"},
      {"count only", count(2), "ends inside the part type"},
      {"NaN size", raw([](TColWriter& w) { w.PartCount(1); w.Box(1, std::nanf(""), 1, TColWriter::Translation(0, 0, 0)); }), "size y"},
      {"infinite radius", raw([](TColWriter& w) { w.PartCount(1); w.Cone(std::numeric_limits<float>::infinity(), 1, TColWriter::Translation(0, 0, 0)); }), "radius"},
      {"negative size", raw([](TColWriter& w) { w.PartCount(1); w.Box(-1, 1, 1, TColWriter::Translation(0, 0, 0)); }), "size x"},
      {"scaled offset", raw([](TColWriter& w) { w.PartCount(1); w.Box(1, 1, 1, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }), "rigid transform"},
      {"far offset", raw([](TColWriter& w) { w.PartCount(1); w.Sphere(1, 1, 1, TColWriter::Translation(0, -1e30f, 0)); }), "out of range"},
      {"far compound offset", raw([](TColWriter& w) { w.PartCount(2); w.Box(1, 1, 1, TColWriter::Translation(0, 0, 0)); w.Capsule(1, 2, TColWriter::Translation(2e6f, 0, 0)); }), "part 2 of 2: the offset"},
      {"NaN offset", raw([](TColWriter& w) { w.PartCount(1); w.Box(1, 1, 1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, std::nanf(""), 0, 0, 1}); }), "offset matrix"},
      {"huge size", raw([](TColWriter& w) { w.PartCount(1); w.Box(1, 1e30f, 1, TColWriter::Translation(0, 0, 0)); }), "size y"},
      {"far hull point", raw([](TColWriter& w) { w.PartCount(1); w.Hull({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 3e38f}}}); }), "hull point"},
      {"hull of 3", raw([](TColWriter& w) { w.PartCount(1); w.Hull({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}); }), "at least 4 points"},
      {"flat hull", raw([](TColWriter& w) { w.PartCount(1); w.Hull({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}}); }), "no volume"},
      {"bad tree index", raw([](TColWriter& w) { w.PartCount(1); w.Tree({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 1}}}, {{{0, 1, 3}}}); }), "tree data"},
      {"tree in compound", raw([](TColWriter& w) { w.PartCount(2); w.Box(1, 1, 1, TColWriter::Translation(0, 0, 0)); w.Tree({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 1}}}, {{{0, 1, 2}}}); }), "compound"},
      {"tree magic", Truncate(SampleTreeGroundCol(), 6), "tree data"},
  };
  // Huge tree counts in an otherwise valid header.
  std::vector<std::uint8_t> hugeTree = SampleTreeGroundCol();
  // The tree data starts at byte 5, after the 4-byte part count and the 1-byte type. These four
  // bytes, lowest first, make the count 0x7fffffff.
  hugeTree[5 + 8] = 0xff, hugeTree[5 + 9] = 0xff, hugeTree[5 + 10] = 0xff, hugeTree[5 + 11] = 0x7f;
  // The truncated cases added next expect only the general words, since the exact message depends
  // on where the cut falls. They run from 0 bytes to one byte short of the whole file.
  cases.push_back({"huge tree", hugeTree, "tree data"});
  // Every shorter prefix of valid files is refused.
  for (const auto& valid : {two.Bytes, SampleTreeGroundCol(), SampleStoneCol(3)})
    for (size_t n = 0; n < valid.size(); ++n) cases.push_back({"truncated", Truncate(valid, n), "Collision file"});

  // One world serves all cases and its collision count is checked after each, so a part left over
  // from a refused file is reported under that file's name.
  TKRWorld world;
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << " (" << c.Bytes.size() << " bytes)");
    try {
      TKRCollision::CreateFromStream(world.GetHandle(), StreamOf(c.Bytes), "COLS\\BAD.COL");
      // Reached only when no exception was thrown.
      ADD_FAILURE() << "accepted";
    } catch (const EKRError& e) {
      // The error must carry the file name given as the third argument as well as the reason.
      EXPECT_NE(std::string(e.what()).find("COLS\\BAD.COL"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // Some cases fail at the second part, when the first has already been read; whatever was built
    // by then must be released.
    EXPECT_EQ(NewtonWorldGetCollisionCount(world.GetHandle()), 0);  // nothing left behind
  }
  // The valid files themselves are read.
  for (const auto& valid : {two.Bytes, SampleTreeGroundCol(), SampleStoneCol(3)})
    EXPECT_NO_THROW(TKRCollision::CreateFromStream(world.GetHandle(), StreamOf(valid)));
}

TEST(CollisionFile, MissingFileRaisesTheOpenError) {
  TKRWorld world;
  // The same exception type that loading a missing string list raises.
  EXPECT_THROW(TKRCollision::CreateFromFile(world.GetHandle(), "NO\\SUCH\\FILE.COL"), EFOpenError);
}

}  // namespace
