/*
 * Wraps Newton rigid bodies, passes the library's callbacks to event objects, and builds collision
 * shapes from binary streams. Each library body carries a TKRBodyData record as user data; a
 * callback reads it, points the event's FBody at the wrapper and calls the virtual handler. Shapes
 * pass from a TMemoryStream through TPartReader and ReadPart, one part at a time, into a
 * TKRCollision that releases the handles in its destructor. The record has to live until
 * NewtonDestroyBody has returned, because the destructor callback still reads it.
 */
#include "physics/u_krBody.h"

#include <cmath>
#include <cstring>

// ------------------------------------------------------------------------------------ TKRBodyEvent

void TKRBodyEvent::SetForce(const TKRVector& Force) {
  const dFloat f[3] = {Force.x, Force.y, Force.z};
  // FBody must be set here; the callbacks do that before they enter a handler.
  NewtonBodySetForce(FBody->GetHandle(), f);
}

void TKRBodyEvent::AddForce(const TKRVector& Force) {
  const dFloat f[3] = {Force.x, Force.y, Force.z};
  NewtonBodyAddForce(FBody->GetHandle(), f);
}

void TKRBodyEvent::AddTorque(const TKRVector& Torque) {
  const dFloat t[3] = {Torque.x, Torque.y, Torque.z};
  NewtonBodyAddTorque(FBody->GetHandle(), t);
}

// ----------------------------------------------------------------------------------------- TKRBody

TKRBody::TKRBody(NewtonWorld* World, const NewtonCollision* Collision) {
  FInWorld = true;
  FBody = NewtonCreateBody(World, Collision);
  // A throw here happens before the record is allocated, and the destructor does not run for a
  // half-constructed object, so nothing is left to release.
  if (!FBody) throw EKRError("The physics library refused to create a body (no collision shape)");
  auto* data = new TKRBodyData();
  data->Body = this;
  // The record starts with a null Event, so the callbacks ignore this body until SetEvent is
  // called.
  NewtonBodySetUserData(FBody, data);
}

TKRBody::~TKRBody() {
  // The record is fetched first because the handle is gone after the destroy call, and deleted
  // last because OnDestroy is reached through it.
  auto* data = static_cast<TKRBodyData*>(NewtonBodyGetUserData(FBody));
  try {
    NewtonDestroyBody(NewtonBodyGetWorld(FBody), FBody);
  } catch (...) {
    // An event's OnDestroy that raises must not leak the user data; a destructor cannot
    // raise, so the error ends here.
  }
  delete data;
  FInWorld = false;
}

void TKRBody::SetEvent(TKRBodyEvent* Event) {
  // The event is only borrowed: the destructor deletes the record, not the event, so the event
  // must outlive its use here. It is stored before the callbacks are registered, so they find it
  // from their first call. The leave-world callback is missing here because it is registered once
  // on the world.
  static_cast<TKRBodyData*>(NewtonBodyGetUserData(FBody))->Event = Event;
  NewtonBodySetTransformCallback(FBody, BodyTransformCallback);
  NewtonBodySetForceAndTorqueCallback(FBody, BodyForceAndTorqueCallback);
  NewtonBodySetDestructorCallback(FBody, BodyDestructorCallback);
}

void TKRBody::SetMassMatrix(float Mass, float Ixx, float Iyy, float Izz) {
  NewtonBodySetMassMatrix(FBody, Mass, Ixx, Iyy, Izz);
}

void TKRBody::GetMassMatrix(float& Mass, float& Ixx, float& Iyy, float& Izz) const {
  NewtonBodyGetMassMatrix(FBody, &Mass, &Ixx, &Iyy, &Izz);
}

void TKRBody::SetMatrix(const TKRMatrix& Matrix) {
  TKRMatrix copy = Matrix;
  NewtonBodySetMatrix(FBody, &copy.m[0][0]);
}

TKRMatrix TKRBody::GetMatrix() const {
  TKRMatrix m;
  // The library writes 16 floats from this address on, which relies on the matrix storing its rows
  // back to back.
  NewtonBodyGetMatrix(FBody, &m.m[0][0]);
  return m;
}

void TKRBody::SetMaterialGroupID(int ID) { NewtonBodySetMaterialGroupID(FBody, ID); }
void TKRBody::SetAutoFreeze(bool State) { NewtonBodySetAutoFreeze(FBody, State ? 1 : 0); }

void TKRBody::SetVelocity(const TKRVector& Velocity) {
  const dFloat v[3] = {Velocity.x, Velocity.y, Velocity.z};
  NewtonBodySetVelocity(FBody, v);
}

TKRVector TKRBody::GetVelocity() const {
  dFloat v[3];
  NewtonBodyGetVelocity(FBody, v);
  return {v[0], v[1], v[2]};
}

void TKRBody::SetOmega(const TKRVector& Omega) {
  const dFloat w[3] = {Omega.x, Omega.y, Omega.z};
  NewtonBodySetOmega(FBody, w);
}

TKRVector TKRBody::GetOmega() const {
  dFloat w[3];
  NewtonBodyGetOmega(FBody, w);
  return {w[0], w[1], w[2]};
}

// ------------------------------------------------------------------------------- Body callbacks

namespace {

// Returns the record only when there is an event to call. As a side effect it redirects the event
// to this body, so an event shared by several bodies acts on the right one.
TKRBodyData* EventData(const NewtonBody* Body) {
  auto* data = static_cast<TKRBodyData*>(NewtonBodyGetUserData(Body));
  if (!data || !data->Event) return nullptr;
  data->Event->FBody = data->Body;
  return data;
}

}  // namespace

void BodyTransformCallback(const NewtonBody* Body, const dFloat* Matrix) {
  if (TKRBodyData* data = EventData(Body)) {
    TKRMatrix copy;
    std::memcpy(&copy.m[0][0], Matrix, sizeof(float) * 16);
    data->Event->OnTransform(copy);
  }
}

void BodyForceAndTorqueCallback(const NewtonBody* Body) {
  if (TKRBodyData* data = EventData(Body)) data->Event->OnForceAndTorque();
}

// Runs inside NewtonDestroyBody when ~TKRBody calls it; an exception from OnDestroy is caught
// there.
void BodyDestructorCallback(const NewtonBody* Body) {
  if (TKRBodyData* data = EventData(Body)) data->Event->OnDestroy();
}

void BodyLeaveWorldCallback(const NewtonBody* Body) {
  auto* data = static_cast<TKRBodyData*>(NewtonBodyGetUserData(Body));
  // The callback belongs to the world, so it can also concern a body that never got an event.
  if (!data || !data->Event) return;
  data->Event->SetBody(data->Body);
  data->Event->OnLeaveWorld();
}

// Serves both the library's tree reader and TPartReader::Bytes, so the two advance the same
// Position. A short stream gives a short count, not an error: with 10 bytes left and Size 16 it
// copies 10 and returns 10.
std::size_t CollisionDeserializeCallback(void* Stream, void* Buffer, std::size_t Size) {
  auto* s = static_cast<TMemoryStream*>(Stream);
  // The comparison comes first because the subtraction is unsigned and would wrap to a huge count
  // if Position lay beyond the end.
  const std::size_t left = s->Position < s->Size() ? s->Size() - s->Position : 0;
  const std::size_t n = Size < left ? Size : left;
  if (n) std::memcpy(Buffer, s->Data() + s->Position, n);
  s->Position += n;
  return n;
}

// ------------------------------------------------------------------------------------ TKRCollision

namespace {

// Reads typed values from the stream and turns each malformed one into an EKRError with the file
// name and, once SetPart has run, the part.
class TPartReader {
 public:
  TPartReader(TMemoryStream& s, const std::string& name) : s_(s), name_(name) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw EKRError("Collision file " + name_ + ": " + where_ + what);
  }
  // The index counts from zero, the message from one: SetPart(0, 3) gives "part 1 of 3: ".
  void SetPart(int i, int n) { where_ = "part " + std::to_string(i + 1) + " of " + std::to_string(n) + ": "; }

  void Bytes(void* out, std::size_t n, const char* what) {
    if (CollisionDeserializeCallback(&s_, out, n) != n) Fail(std::string("the file ends inside the ") + what);
  }
  std::int32_t Int32(const char* what) {
    std::uint8_t b[4];
    Bytes(b, 4, what);
    // Assembles the bytes independently of the host's byte order: 78 56 34 12 gives 0x12345678.
    // The top byte is made unsigned before the shift so that it does not shift into the sign bit
    // of an int.
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::uint16_t UInt16(const char* what) {
    std::uint8_t b[2];
    Bytes(b, 2, what);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint8_t UInt8(const char* what) {
    std::uint8_t b;
    Bytes(&b, 1, what);
    return b;
  }
  float Float(const char* what) {
    const std::uint32_t bits = static_cast<std::uint32_t>(Int32(what));
    float f;
    // Copying the bits keeps the value exact and avoids aliasing trouble: bytes 00 00 80 3F give
    // 1.0.
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A size: finite and above zero.
  float Size(const char* what) {
    const float f = Float(what);
    // NaN fails both range comparisons, so it needs the separate finite test. The limit itself is
    // accepted.
    if (!std::isfinite(f) || f <= 0 || f > KR_MAX_COLLISION_OFFSET)
      Fail(std::string("the ") + what + " is not a positive finite number up to " + Limit());
    return f;
  }
  static std::string Limit() { return std::to_string(static_cast<long>(KR_MAX_COLLISION_OFFSET)); }
  void Offset(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = Float("offset matrix");
    for (int i = 0; i < 16; ++i)
      if (!std::isfinite(m[i])) Fail("the offset matrix holds a non-finite number");
    // Elements 12 to 14 are the position row. Whether the rest is a rigid transform is left to the
    // library, whose refusal ReadPart reports.
    for (int i = 12; i < 15; ++i)
      if (std::fabs(m[i]) > KR_MAX_COLLISION_OFFSET)
        Fail("the offset moves the part out of range (beyond " + Limit() + ")");
  }
  TMemoryStream& Stream() { return s_; }

 private:
  TMemoryStream& s_;
  std::string name_;
  std::string where_;
};

// Indexed by the part type byte, so the order must match the cases in ReadPart.
const char* const kPartNames[8] = {"sphere", "box", "tree", "convex hull", "cone", "capsule", "cylinder",
                                   "chamfer cylinder"};

// Reads one type byte and the data that belongs to it, then returns a non-null handle that the
// caller must release, or throws. Trees and hulls return early with their own messages.
NewtonCollision* ReadPart(NewtonWorld* world, TPartReader& r) {
  const std::uint8_t type = r.UInt8("part type");
  float m[16];
  NewtonCollision* c = nullptr;
  switch (type) {
    case 0: {
      // Declarators in one statement are initialised from left to right, so the reads follow the
      // file's order.
      const float x = r.Size("radius x"), y = r.Size("radius y"), z = r.Size("radius z");
      r.Offset(m);
      c = NewtonCreateSphere(world, x, y, z, m);
      break;
    }
    case 1: {
      const float x = r.Size("size x"), y = r.Size("size y"), z = r.Size("size z");
      r.Offset(m);
      c = NewtonCreateBox(world, x, y, z, m);
      break;
    }
    case 2:
      // The library pulls the tree's bytes from the shared stream itself, so the next part starts
      // wherever it stopped reading.
      c = NewtonCreateTreeCollisionFromSerialization(world, nullptr, CollisionDeserializeCallback, &r.Stream());
      if (!c) r.Fail("the tree data is short or invalid");
      return c;
    case 3: {
      const std::uint16_t n = r.UInt16("point count");
      if (n < 4) r.Fail("a convex hull needs at least 4 points, the file gives " + std::to_string(n));
      TKRVectorArray points(n);
      for (TKRVector& p : points) {
        p.x = r.Float("hull points");
        p.y = r.Float("hull points");
        p.z = r.Float("hull points");
        for (const float v : {p.x, p.y, p.z})
          if (!std::isfinite(v) || std::fabs(v) > KR_MAX_COLLISION_OFFSET)
            r.Fail("a hull point is not finite or lies beyond " + TPartReader::Limit());
      }
      // The stride of 12 bytes is three packed floats per point. The minimum of 4 points also
      // guarantees that points[0] exists.
      c = NewtonCreateConvexHull(world, n, &points[0].x, 12, nullptr);
      if (!c) r.Fail("the hull points span no volume");
      return c;
    }
    case 4:
    case 5:
    case 7: {
      const float radius = r.Size("radius"), height = r.Size("height");
      r.Offset(m);
      c = type == 4   ? NewtonCreateCone(world, radius, height, m)
          : type == 5 ? NewtonCreateCapsule(world, radius, height, m)
                      : NewtonCreateChamferCylinder(world, radius, height, m);
      break;
    }
    case 6: {
      const float height = r.Size("height"), radius = r.Size("radius");
      r.Offset(m);
      // The arguments are swapped back here, since the file stores the height first and the
      // library takes the radius first.
      c = NewtonCreateCylinder(world, radius, height, m);
      break;
    }
    default:
      r.Fail("unknown part type " + std::to_string(type));
  }
  if (!c)
    r.Fail(std::string("the ") + kPartNames[type] +
           " was refused (a size out of range, or an offset matrix that is not a rigid transform)");
  return c;
}

}  // namespace

std::unique_ptr<TKRCollision> TKRCollision::CreateFromFile(NewtonWorld* World, const std::string& FileName) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->LoadFromFile(FileName);
  return CreateFromStream(World, std::move(stream), FileName);
}

std::unique_ptr<TKRCollision> TKRCollision::CreateFromStream(NewtonWorld* World, std::unique_ptr<TMemoryStream> Stream,
                                                             const std::string& Name) {
  std::unique_ptr<TKRCollision> c(new TKRCollision());
  c->FWorld = World;
  TPartReader r(*Stream, Name);
  c->FPartCount = r.Int32("part count");
  const std::int32_t n = c->FPartCount;
  // Both range checks must precede the reserve: a negative count cast to size_t would ask for an
  // enormous block.
  if (n <= 0) r.Fail("the part count " + std::to_string(n) + " gives no shape");
  if (n > KR_MAX_COLLISION_PARTS)
    r.Fail("the part count " + std::to_string(n) + " is above the limit of " + std::to_string(KR_MAX_COLLISION_PARTS));
  // With the room reserved, push_back cannot reallocate and throw, which would lose the handle
  // just made.
  if (n > 1) c->FParts.reserve(static_cast<std::size_t>(n));
  // On an error the half-built object goes, and its destructor releases what was made.
  for (std::int32_t i = 0; i < n; ++i) {
    r.SetPart(i, n);
    NewtonCollision* part = ReadPart(World, r);
    if (n > 1)
      c->FParts.push_back(part);
    else
      c->FCollision = part;
  }
  if (n > 1) {
    // Building the compound now makes a refused combination fail at load time. The parts stay in
    // FParts because GetCollision builds further compounds from them.
    c->FCollision = NewtonCreateCompoundCollision(World, n, c->FParts.data());
    if (!c->FCollision) r.Fail("a compound cannot hold a tree");
  }
  return c;
}

TKRCollision::~TKRCollision() {
  // The compound is released too (the parts alone would leave it behind).
  if (FCollision) NewtonReleaseCollision(FWorld, FCollision);
  for (NewtonCollision* p : FParts) NewtonReleaseCollision(FWorld, p);
}

// With several parts each call releases the previous compound and stores the new one in
// FCollision. The object keeps its own claim on the returned handle and gives it up at the next
// call or in the destructor, so the caller must not release it.
NewtonCollision* TKRCollision::GetCollision() {
  if (FPartCount > 1) {
    if (FCollision) NewtonReleaseCollision(FWorld, FCollision);
    FCollision = NewtonCreateCompoundCollision(FWorld, static_cast<int>(FParts.size()), FParts.data());
  }
  return FCollision;
}
