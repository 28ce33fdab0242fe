// A small physics scene for the tests: a world, collision shapes built from .COL bytes, and
// bodies, all freed in the order the wrapper needs (bodies, shapes, then the world).
#pragma once
#include <memory>
#include <vector>

#include "physics/u_krBody.h"
#include "physics/u_krMaterial.h"
#include "physics/u_krWorld.h"
#include "physics/u_zxEvents.h"
#include "tools/mkdata/col_writer.h"

inline TKRMatrix At(float x, float y, float z) {
  TKRMatrix m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

inline std::unique_ptr<TMemoryStream> StreamOf(const std::vector<std::uint8_t>& bytes) {
  auto s = std::make_unique<TMemoryStream>();
  s->Memory = bytes;
  return s;
}

inline std::vector<std::uint8_t> BoxCol(float sx, float sy, float sz) {
  TColWriter w;
  w.PartCount(1);
  w.Box(sx, sy, sz, TColWriter::Translation(0, 0, 0));
  return w.Bytes;
}

struct TScene {
  TKRWorld World;
  TZXBodyEvent Gravity;
  std::vector<std::unique_ptr<TKRCollision>> Shapes;
  std::vector<std::unique_ptr<TKRBody>> Bodies;

  ~TScene() {
    Bodies.clear();
    Shapes.clear();
  }

  TKRCollision* Shape(const std::vector<std::uint8_t>& bytes) {
    Shapes.push_back(TKRCollision::CreateFromStream(World.GetHandle(), StreamOf(bytes), "test shape"));
    return Shapes.back().get();
  }
  // A body as the game makes one: mass matrix (m, m, m, m), auto-freeze off.
  TKRBody* Body(TKRCollision* shape, float mass, const TKRMatrix& matrix, int group = 0,
                TKRBodyEvent* event = nullptr) {
    Bodies.push_back(std::make_unique<TKRBody>(World.GetHandle(), shape->GetCollision()));
    TKRBody* b = Bodies.back().get();
    b->SetEvent(event ? event : &Gravity);
    if (mass > 0)
      b->SetMassMatrix(mass, mass, mass, mass);
    else
      b->SetMassMatrix(0, 1, 1, 1);
    b->SetMatrix(matrix);
    b->SetAutoFreeze(false);
    b->SetMaterialGroupID(group);
    return b;
  }
  void Run(float seconds, float dt = 1.0f / 61.0f) {
    for (float t = 0; t < seconds; t += dt) World.Update(dt);
  }
};

inline TKRVector Position(const TKRBody* b) {
  const TKRMatrix m = b->GetMatrix();
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}
