/*
 * Fills the vertex records by position, so the argument order must follow the field order.
 */
#include "engine/u_typedefs.h"

TVertex MakeVertex(float x, float y, float z, D3DCOLOR color, float u, float v) { return {x, y, z, color, u, v}; }

TTLVertex MakeTLVertex(float x, float y, float z, float rhw, D3DCOLOR color, float u, float v) {
  return {x, y, z, rhw, color, u, v};
}
