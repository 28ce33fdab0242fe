// The sample stones' shapes, the one source of the collision files (col_writer.h), the meshes
// (mk_3ds.cpp) and the silhouette cell table StSil.txt (mk_templates.cpp): the unit cells each
// stone is made of, in its own x-y plane (one unit deep), and the point its body is centred on,
// the centre of mass of the cells. A body turns about its origin and the physics takes the origin
// as the centre of mass, so every file puts the stone's cells around that point.
#pragma once
#include <array>
#include <vector>

// Cell (x, y) spans x - 0.5 .. x + 0.5 and y - 0.5 .. y + 0.5 before the centring.
using TStoneCells = std::vector<std::array<int, 2>>;

// Shape ids 1 .. 5: unit box, bar of three along x, L of three cells (a foot of two, an arm up
// from its left cell), T of four cells (a bar of three with a knob on its middle, on top), upright
// cylinder (one cell seen from the front). Empty for other ids.
inline TStoneCells SampleStoneCells(int shape) {
  switch (shape) {
    case 1: return {{0, 0}};
    case 2: return {{-1, 0}, {0, 0}, {1, 0}};
    case 3: return {{0, 0}, {1, 0}, {0, 1}};
    case 4: return {{-1, 0}, {0, 0}, {1, 0}, {0, 1}};
    case 5: return {{0, 0}};
    default: return {};
  }
}

// The centre of mass of a shape's cells (equal cells of equal mass): where its body's origin lies
// in the cells' frame. The L's is (1/3, 1/3), the T's (0, 1/4).
inline std::array<float, 2> SampleStoneCentre(int shape) {
  const TStoneCells cells = SampleStoneCells(shape);
  if (cells.empty()) return {0, 0};
  float x = 0, y = 0;
  for (const auto& c : cells) {
    x += static_cast<float>(c[0]);
    y += static_cast<float>(c[1]);
  }
  const auto n = static_cast<float>(cells.size());
  return {x / n, y / n};
}
