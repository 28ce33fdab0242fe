// Index buffers and indexed drawing, shared by both devices: the buffers live in memory, the
// device checks every index against the bound vertices before a back end draws them.
#include <cstring>

#include "platform/d3d8/d3d8_device.h"

// ---------------------------------------------------------------- index buffer

MemIndexBuffer::MemIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), data_(length) {
  desc_.Format = format;
  desc_.Usage = usage;
  desc_.Pool = pool;
  desc_.Size = length;
}

HRESULT MemIndexBuffer::GetDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  device_->AddRef();
  return D3D_OK;
}

HRESULT MemIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  // An offset past the end is refused first, so the subtraction below cannot wrap. Size 0 stands
  // for the whole buffer and is accepted only with offset 0. In a buffer of 100 bytes, offset 96
  // with size 8 fails because 4 bytes remain.
  if (!data || offset > data_.size()) return D3DERR_INVALIDCALL;
  if (size == 0 && offset != 0) return D3DERR_INVALIDCALL;
  if (size != 0 && size > data_.size() - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  ++locks_;
  return D3D_OK;
}

HRESULT MemIndexBuffer::Unlock() {
  // Locks are only counted: two locks need two unlocks, and one more is refused.
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

HRESULT MemIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Reads through memcpy, so the bytes need not be aligned for the index type. Nothing is
// range-checked here: DrawIndexedPrimitive proves that i lies in the buffer before it calls this.
UINT MemIndexBuffer::IndexAt(UINT i) const {
  if (IndexSize() == 4) {
    std::uint32_t v;
    std::memcpy(&v, data_.data() + std::size_t(i) * 4, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, data_.data() + std::size_t(i) * 2, 2);
  return v;
}

// ---------------------------------------------------------------- device

HRESULT D3D8DeviceBase::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                          IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  UINT size = format == D3DFMT_INDEX32 ? 4 : 2;
  if (length < size || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *buffer = new MemIndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetIndices(IDirect3DIndexBuffer8* b, UINT baseVertexIndex) {
  // The new buffer gains its reference before the old one loses its own, so setting the buffer
  // that is already bound cannot drop its count to zero in between.
  if (b) b->AddRef();
  if (state_.indices) state_.indices->Release();
  state_.indices = b;
  state_.baseVertexIndex = baseVertexIndex;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetIndices(IDirect3DIndexBuffer8** b, UINT* baseVertexIndex) {
  if (!b || !baseVertexIndex) return D3DERR_INVALIDCALL;
  *b = state_.indices;
  if (*b) (*b)->AddRef();
  *baseVertexIndex = state_.baseVertexIndex;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                             UINT startIndex, UINT primitiveCount) {
  UINT n = VertexCountOf(type, primitiveCount);
  if (!inScene_ || !n || !numVertices || !state_.fvf || !state_.stream || !state_.indices) return D3DERR_INVALIDCALL;
  auto* vb = dynamic_cast<MemVertexBuffer*>(state_.stream);
  auto* ib = dynamic_cast<MemIndexBuffer*>(state_.indices);
  UINT stride = state_.streamStride;
  UINT vertexSize = FvfStride(state_.fvf);
  if (!vb || !ib || stride < vertexSize) return D3DERR_INVALIDCALL;

  // The indices drawn must be in the index buffer.
  std::uint64_t indexEnd = std::uint64_t(startIndex) + n;
  // Six 16-bit indices from startIndex 6 end at 12 and need 24 bytes. The 64-bit sum keeps a huge
  // startIndex from wrapping past this test.
  if (indexEnd * ib->IndexSize() > ib->Size()) return D3DERR_INVALIDCALL;
  // The vertex range they may name must be in the vertex buffer.
  std::uint64_t base = state_.baseVertexIndex;
  std::uint64_t vertexEnd = base + minIndex + numVertices;
  // The last vertex needs vertexSize bytes, not a full stride. With base 10, minIndex 2,
  // numVertices 4, stride 32 and vertexSize 24, vertexEnd is 16 and the buffer must hold 15 * 32 +
  // 24 = 504 bytes.
  if ((vertexEnd - 1) * stride + vertexSize > vb->Size()) return D3DERR_INVALIDCALL;
  // Every index must name a vertex of that range: nothing is read outside it.
  for (UINT i = startIndex; i < indexEnd; ++i) {
    UINT v = ib->IndexAt(i);
    // The first test keeps the subtraction from wrapping. For minIndex 2 and numVertices 4,
    // indices 2 to 5 pass.
    if (v < minIndex || v - minIndex >= numVertices) return D3DERR_INVALIDCALL;
  }
  // Indices count from base, which is applied to the vertex pointer alone. The count passed on is
  // therefore minIndex + numVertices, as the vertices below minIndex still lie in front of those
  // used.
  return DrawIndexed(type, primitiveCount, vb->Data() + base * stride, stride, minIndex + numVertices,
                     ib->Data() + std::size_t(startIndex) * ib->IndexSize(), ib->IndexSize());
}
