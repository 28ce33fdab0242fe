/*
 * Swaps the caller's vertex buffer for a newly created one and, when source data is given, copies
 * it in between Lock and Unlock.
 */
#include "engine/u_qmHelperFunctions.h"

#include <cstring>

#include "platform/vcl/vcl_classes.h"

void CreateVertexBuffer(IDirect3DDevice8* Device, std::uint32_t Usage, std::uint32_t FVF, D3DPOOL Pool,
                        const void* Data, std::int32_t Length, IDirect3DVertexBuffer8*& Buffer) {
  // The old buffer goes first, so a failed creation leaves the caller with no buffer at all.
  if (Buffer) Buffer->Release();
  Buffer = nullptr;
  if (!Device || Length <= 0 ||
      FAILED(Device->CreateVertexBuffer(static_cast<UINT>(Length), Usage, FVF, Pool, &Buffer)) || !Buffer) {
    Buffer = nullptr;
    throw Exception("CreateVertexBuffer: Error create Vertexbuffer");
  }
  if (!Data) return;
  BYTE* p = nullptr;
  if (FAILED(Buffer->Lock(0, static_cast<UINT>(Length), &p, 0)) || !p) {
    // No half-made buffer is handed back.
    Buffer->Release();
    Buffer = nullptr;
    throw Exception("CreateVertexBuffer: Error lock Vertexbuffer");
  }
  std::memcpy(p, Data, static_cast<std::size_t>(Length));
  Buffer->Unlock();
}
