// Vector and matrix types of the physics wrapper, and its error type. Matrices are the
// engine's row-major D3DX matrices (rows 0-2 the axes, row 3 the position), which the physics
// library takes as they are.
#pragma once
#include <string>

#include "platform/d3dx8/d3dx8math.h"
#include "platform/vcl/vcl_classes.h"

using TKRVector = TD3DXVector3;
using TKRMatrix = TD3DXMatrix;

// Raised by the wrapper: an unusable collision file, a body without its data, a body that the
// library refuses.
class EKRError : public Exception {
 public:
  using Exception::Exception;
};
