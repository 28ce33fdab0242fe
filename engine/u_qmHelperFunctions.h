// Small device helpers of the engine.
#pragma once
#include <cstdint>

#include "platform/d3d8/d3d8.h"

// Releases what Buffer holds, creates a vertex buffer of Length bytes and, when Data is given,
// fills it with Length bytes from Data. Raises Exception "CreateVertexBuffer: Error create
// Vertexbuffer" or "CreateVertexBuffer: Error lock Vertexbuffer"; after an error Buffer is none.
void CreateVertexBuffer(IDirect3DDevice8* Device, std::uint32_t Usage, std::uint32_t FVF, D3DPOOL Pool,
                        const void* Data, std::int32_t Length, IDirect3DVertexBuffer8*& Buffer);
