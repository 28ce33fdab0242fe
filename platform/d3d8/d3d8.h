// The Direct3D 8 object and device as the engine calls them: types, constants and the abstract
// interfaces. Two devices implement IDirect3DDevice8: the OpenGL one (d3d8_gl.cpp) and a recording
// one for tests (d3d8_record.h). Both keep the same state shadow (d3d8_state.h).
#pragma once
#include <cstdint>

#include "platform/d3d8/d3d8types.h"
#include "platform/win32/wintypes.h"

constexpr UINT D3D_SDK_VERSION = 220;

// ---------------------------------------------------------------- result codes
constexpr HRESULT MakeD3DError(unsigned code) { return static_cast<HRESULT>(0x88760000u | code); }
// Success is zero, while the codes built by MakeD3DError have the top bit set and are negative as
// HRESULT, so a sign test separates them.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DError(2072);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DError(2081);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3DError(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3DError(2151);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DError(2152);        // 0x88760868
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DError(2153);    // 0x88760869
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DError(2154);
// 380 is 0x17C, so this becomes 0x8876017C, well apart from the 2072 to 2157 range of its
// neighbours.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DError(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DError(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DError(2156);
constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DError(2157);

// ---------------------------------------------------------------- enumerations
enum D3DFORMAT : DWORD {
  // Zero is the default in the records below and marks a format that has not been chosen.
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  // Names list the channels from the highest bits down, so 0x80FF0000 is red at about half
  // opacity.
  D3DFMT_A8R8G8B8 = 21,
  // The X bits are padding: they take up space but carry no alpha.
  D3DFMT_X8R8G8B8 = 22,
  // Green has the extra bit: pure green is 0x07E0.
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  // 24 depth bits and 8 stencil bits. Stencil operations need a format with S bits; the D16, D24X8
  // and D32 formats have none.
  D3DFMT_D24S8 = 75,
  // The list is not in numeric order here, which is harmless because each value is explicit.
  D3DFMT_D16 = 80,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_VERTEXDATA = 100,
  // Two bytes per index, which reaches vertex 65535 at most; larger meshes need the 32-bit format.
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// Each value equals its sample count, so no conversion is needed.
enum D3DMULTISAMPLE_TYPE : DWORD {
  D3DMULTISAMPLE_NONE = 0,
  D3DMULTISAMPLE_2_SAMPLES = 2,
  D3DMULTISAMPLE_4_SAMPLES = 4,
  D3DMULTISAMPLE_8_SAMPLES = 8,
  D3DMULTISAMPLE_16_SAMPLES = 16,
};

// With DISCARD the back buffer's contents are undefined after Present, so each frame must be drawn
// in full. Direct3D allows multisampling only with this effect.
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3, D3DSWAPEFFECT_COPY_VSYNC = 4 };

// Resources in the DEFAULT pool must be released before a device reset and made again afterwards;
// MANAGED ones are restored from a system memory copy.
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

enum D3DRESOURCETYPE : DWORD {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };

// The type decides how many vertices a primitive count stands for: 10 primitives take 10 points,
// 20 line-list, 11 line-strip, 30 triangle-list, or 12 strip or fan vertices.
enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  // Every second triangle of a strip has reversed winding, which culling takes into account.
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : DWORD {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  // Stage i uses 16 + i, so stage 3 is 19; the last of the eight stages is 23.
  D3DTS_TEXTURE0 = 16,
  D3DTS_TEXTURE7 = 23,
  D3DTS_WORLD = 256,
};
// The cast is needed because most results have no enumerator: index 0 equals D3DTS_WORLD, while
// index 3 gives 259. The further matrices serve vertex blending.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(unsigned i) { return static_cast<D3DTRANSFORMSTATETYPE>(256 + i); }

// These are Direct3D's own numbers, with gaps, so they must not be renumbered. Each value travels
// as a DWORD, whatever its real type.
enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_LINEPATTERN = 10,
  // Turned off for translucent surfaces, so that they are still depth-tested but do not hide what
  // is drawn behind them later. Depth is not written when D3DRS_ZENABLE is off.
  D3DRS_ZWRITEENABLE = 14,
  // Drops a pixel whose alpha fails the D3DRS_ALPHAFUNC comparison against D3DRS_ALPHAREF, before
  // it can write colour or depth.
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_ZVISIBLE = 30,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  // Takes the bits of a float, not a converted number: 1.0f is passed as 0x3F800000, whereas a
  // plain 1 would be a tiny fraction. Fog end and density work the same way.
  D3DRS_FOGSTART = 36,
  D3DRS_FOGEND = 37,
  D3DRS_FOGDENSITY = 38,
  D3DRS_EDGEANTIALIAS = 40,
  D3DRS_ZBIAS = 47,
  D3DRS_RANGEFOGENABLE = 48,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  // Applied to the reference and the stored value before they are compared: with mask 0x0F a
  // reference of 0x13 is compared as 3.
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  // One constant colour for all stages, read through D3DTA_TFACTOR; its alpha is the weight of
  // D3DTOP_BLENDFACTORALPHA.
  D3DRS_TEXTUREFACTOR = 60,
  // First of a run of eight states, 128 to 135, one for each set of texture coordinates.
  D3DRS_WRAP0 = 128,
  D3DRS_CLIPPING = 136,
  // With lighting off, the vertex colours are used as they are and the material and lights have no
  // effect.
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140,
  D3DRS_COLORVERTEX = 141,
  D3DRS_LOCALVIEWER = 142,
  // Needed when a world matrix scales, because scaled normals would make the lighting too bright
  // or too dark.
  D3DRS_NORMALIZENORMALS = 143,
  // The four material source states pick a D3DMCS value and matter only while lighting and
  // D3DRS_COLORVERTEX are both on.
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_SOFTWAREVERTEXPROCESSING = 153,
  // The point sizes are float bit patterns too, like the fog distances.
  D3DRS_POINTSIZE = 154,
  D3DRS_POINTSIZE_MIN = 155,
  D3DRS_POINTSPRITEENABLE = 156,
  D3DRS_POINTSCALEENABLE = 157,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  D3DRS_PATCHEDGESTYLE = 163,
  D3DRS_POINTSIZE_MAX = 166,
  D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
  // Takes a mask of D3DCOLORWRITEENABLE bits, not a boolean: TRUE would write red alone.
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_TWEENFACTOR = 170,
  D3DRS_BLENDOP = 171,
};
// Larger than the highest state above, 171, so an array of this size can be indexed by the state
// itself.
constexpr unsigned D3D_RENDERSTATE_COUNT = 176;

enum D3DTEXTURESTAGESTATETYPE : DWORD {
  // D3DTOP_DISABLE here ends the cascade: this stage and those after it do nothing.
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  // Two fields in one value: the low 16 bits choose the coordinate set, the high bits hold a
  // D3DTSS_TCI mode.
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_BORDERCOLOR = 15,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
  // Another float passed as its bit pattern.
  D3DTSS_MIPMAPLODBIAS = 19,
  D3DTSS_MAXMIPLEVEL = 20,
  D3DTSS_MAXANISOTROPY = 21,
  D3DTSS_BUMPENVLSCALE = 22,
  D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_ADDRESSW = 25,
  // The third operand, used by D3DTOP_MULTIPLYADD and D3DTOP_LERP; its number does not adjoin
  // those of the other two arguments.
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  D3DTSS_RESULTARG = 28,
};
// One more than the highest state, 28, so a table of this size can be indexed directly; slots 0
// and 12 have no name here.
constexpr unsigned D3D_TSS_COUNT = 29;
constexpr unsigned D3D_MAX_STAGES = 8;

// Render-state values
enum : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
// Names the winding that is removed, not the one that is kept: D3DCULL_CCW keeps clockwise
// triangles.
enum : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : DWORD {
  // The new value stands on the left: D3DCMP_LESSEQUAL passes a pixel at or in front of the stored
  // depth, which lets a second pass draw over the same surface.
  D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
enum : DWORD {
  // Result = source x source factor + target x target factor. With SRCALPHA and INVSRCALPHA an
  // alpha of 0.25 gives a quarter of the new colour and three quarters of the old.
  D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11, D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum : DWORD {
  // SUBTRACT is source minus target and REVSUBTRACT the reverse; MIN and MAX ignore the blend
  // factors.
  D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3, D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};
// LINEAR uses the start and end distances: with 10 and 50, a point at 20 keeps (50 - 20) / 40 =
// 0.75 of its colour. The exponential modes use the density instead.
enum : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum : DWORD {
  D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_ZERO = 2, D3DSTENCILOP_REPLACE = 3,
  // The SAT forms stop at the ends of the range, while INCR and DECR wrap: with 8 stencil bits,
  // 255 plus one gives 0.
  D3DSTENCILOP_INCRSAT = 4, D3DSTENCILOP_DECRSAT = 5, D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7, D3DSTENCILOP_DECR = 8,
};
enum : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum : DWORD {
  // Bits to be combined: colour without alpha is 1 + 2 + 4 = 7, all channels 15.
  D3DCOLORWRITEENABLE_RED = 1, D3DCOLORWRITEENABLE_GREEN = 2, D3DCOLORWRITEENABLE_BLUE = 4,
  D3DCOLORWRITEENABLE_ALPHA = 8,
};

// Texture-stage values
enum : DWORD {
  D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
  // The signed forms subtract 0.5 from the sum, so an argument of 0.5 changes nothing: 0.75 and
  // 0.5 give 0.75.
  D3DTOP_MODULATE2X = 5, D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7, D3DTOP_ADDSIGNED = 8,
  // ADDSMOOTH is a + b - a x b, which cannot exceed 1 for inputs up to 1: 0.5 and 0.5 give 0.75.
  D3DTOP_ADDSIGNED2X = 9, D3DTOP_SUBTRACT = 10, D3DTOP_ADDSMOOTH = 11,
  // The blend operations compute arg1 x alpha + arg2 x (1 - alpha) and differ in where the alpha
  // comes from.
  D3DTOP_BLENDDIFFUSEALPHA = 12, D3DTOP_BLENDTEXTUREALPHA = 13, D3DTOP_BLENDFACTORALPHA = 14,
  D3DTOP_BLENDTEXTUREALPHAPM = 15, D3DTOP_BLENDCURRENTALPHA = 16, D3DTOP_PREMODULATE = 17,
  D3DTOP_MODULATEALPHA_ADDCOLOR = 18, D3DTOP_MODULATECOLOR_ADDALPHA = 19,
  D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20, D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
  D3DTOP_BUMPENVMAP = 22, D3DTOP_BUMPENVMAPLUMINANCE = 23, D3DTOP_DOTPRODUCT3 = 24,
  // MULTIPLYADD is arg0 + arg1 x arg2. LERP uses arg0 as the weight of arg1: 0.25 takes a quarter
  // of arg1 and three quarters of arg2.
  D3DTOP_MULTIPLYADD = 25, D3DTOP_LERP = 26,
};
enum : DWORD {
  // The low four bits name the source and the higher bits modify it. D3DTA_TEXTURE with
  // D3DTA_COMPLEMENT is 0x12; masking with 0x0F gives back 2.
  D3DTA_SELECTMASK = 0x0F, D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2,
  D3DTA_TFACTOR = 3, D3DTA_SPECULAR = 4, D3DTA_TEMP = 5, D3DTA_COMPLEMENT = 0x10,
  D3DTA_ALPHAREPLICATE = 0x20,
};
enum : DWORD {
  // As the mip filter, NONE turns mipmapping off and only the largest permitted level is sampled.
  D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3,
};
enum : DWORD {
  D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4,
};
enum : DWORD {
  D3DTTFF_DISABLE = 0, D3DTTFF_COUNT1 = 1, D3DTTFF_COUNT2 = 2, D3DTTFF_COUNT3 = 3,
  // PROJECTED is a flag added to a count: COUNT3 with it is 259, and the first two coordinates are
  // divided by the third.
  D3DTTFF_COUNT4 = 4, D3DTTFF_PROJECTED = 256,
};
// The modes form a field, not separate flags: 0x30000 contains the bits of both 0x10000 and
// 0x20000. Compare the whole high half instead of testing single bits. Camera-space position for
// coordinate set 1 is 0x20001.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000, D3DTSS_TCI_CAMERASPACENORMAL = 0x10000,
                D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
                D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

// Vertex formats
constexpr DWORD D3DFVF_XYZ = 0x002, D3DFVF_XYZRHW = 0x004, D3DFVF_POSITION_MASK = 0x00E,
                D3DFVF_NORMAL = 0x010, D3DFVF_PSIZE = 0x020, D3DFVF_DIFFUSE = 0x040,
                D3DFVF_SPECULAR = 0x080, D3DFVF_TEXCOUNT_MASK = 0xF00, D3DFVF_TEXCOUNT_SHIFT = 8,
                D3DFVF_TEX0 = 0x000, D3DFVF_TEX1 = 0x100, D3DFVF_TEX2 = 0x200;

// Clear flags
constexpr DWORD D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;

// Usage, lock and creation flags
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_DEPTHSTENCIL = 0x2,
                D3DUSAGE_WRITEONLY = 0x8, D3DUSAGE_SOFTWAREPROCESSING = 0x10,
                D3DUSAGE_DONOTCLIP = 0x20, D3DUSAGE_POINTS = 0x40, D3DUSAGE_DYNAMIC = 0x200;
// DISCARD abandons the old contents so the caller need not wait for the GPU; NOOVERWRITE promises
// that data already used by draws stays untouched. Both are meant for buffers made with
// D3DUSAGE_DYNAMIC.
constexpr DWORD D3DLOCK_READONLY = 0x10, D3DLOCK_DISCARD = 0x2000, D3DLOCK_NOOVERWRITE = 0x1000,
                D3DLOCK_NOSYSLOCK = 0x800;
// Exactly one of the software, hardware and mixed vertex processing flags is given. PUREDEVICE
// goes only with hardware processing and rules out most state queries. Without FPU_PRESERVE,
// Direct3D may switch the x87 unit to single precision.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x02, D3DCREATE_MULTITHREADED = 0x04,
                D3DCREATE_PUREDEVICE = 0x10, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
                D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40, D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr DWORD D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1,
                D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DADAPTER_DEFAULT = 0;
constexpr DWORD D3DENUM_NO_WHQL_LEVEL = 2;

// Caps bits used by the engine
constexpr DWORD D3DCAPS2_CANRENDERWINDOWED = 0x00080000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000, D3DDEVCAPS_PUREDEVICE = 0x00100000,
                D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
constexpr DWORD D3DPMISCCAPS_MASKZ = 0x2, D3DPMISCCAPS_CULLNONE = 0x10, D3DPMISCCAPS_CULLCW = 0x20,
                D3DPMISCCAPS_CULLCCW = 0x40, D3DPMISCCAPS_COLORWRITEENABLE = 0x80,
                D3DPMISCCAPS_BLENDOP = 0x800, D3DPMISCCAPS_NULLREFERENCE = 0x1000;
constexpr DWORD D3DPRASTERCAPS_DITHER = 0x1, D3DPRASTERCAPS_ZTEST = 0x10,
                D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100,
                D3DPRASTERCAPS_ZBIAS = 0x4000, D3DPRASTERCAPS_ZFOG = 0x200000,
                D3DPRASTERCAPS_WFOG = 0x100000, D3DPRASTERCAPS_FOGRANGE = 0x10000;
// The bit for an operation is 1 << (operation - 1): D3DTOP_MODULATE is 4 and gives 0x8,
// D3DTOP_LERP is 26 and gives 0x2000000.
constexpr DWORD D3DTEXOPCAPS_DISABLE = 0x1, D3DTEXOPCAPS_SELECTARG1 = 0x2,
                D3DTEXOPCAPS_SELECTARG2 = 0x4, D3DTEXOPCAPS_MODULATE = 0x8,
                D3DTEXOPCAPS_MODULATE2X = 0x10, D3DTEXOPCAPS_MODULATE4X = 0x20,
                D3DTEXOPCAPS_ADD = 0x40, D3DTEXOPCAPS_ADDSIGNED = 0x80,
                D3DTEXOPCAPS_ADDSIGNED2X = 0x100, D3DTEXOPCAPS_SUBTRACT = 0x200,
                D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x800, D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x1000,
                D3DTEXOPCAPS_BLENDFACTORALPHA = 0x2000, D3DTEXOPCAPS_BLENDCURRENTALPHA = 0x8000,
                D3DTEXOPCAPS_BUMPENVMAP = 0x200000, D3DTEXOPCAPS_BUMPENVMAPLUMINANCE = 0x400000,
                D3DTEXOPCAPS_DOTPRODUCT3 = 0x800000, D3DTEXOPCAPS_LERP = 0x2000000;
// Follows the same rule as the texture operations: D3DSTENCILOP_DECR is 8, so its bit is 0x80.
constexpr DWORD D3DSTENCILCAPS_KEEP = 0x1, D3DSTENCILCAPS_ZERO = 0x2, D3DSTENCILCAPS_REPLACE = 0x4,
                D3DSTENCILCAPS_INCRSAT = 0x8, D3DSTENCILCAPS_DECRSAT = 0x10,
                D3DSTENCILCAPS_INVERT = 0x20, D3DSTENCILCAPS_INCR = 0x40,
                D3DSTENCILCAPS_DECR = 0x80;

// Lights
enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// ---------------------------------------------------------------- records
struct D3DDISPLAYMODE {
  UINT Width = 0, Height = 0, RefreshRate = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
};

struct D3DADAPTER_IDENTIFIER8 {
  char Driver[512] = {};
  char Description[512] = {};
  // Packs four 16-bit version numbers, the most significant in the highest bits.
  std::int64_t DriverVersion = 0;
  DWORD VendorId = 0, DeviceId = 0, SubSysId = 0, Revision = 0;
  GUID DeviceIdentifier;
  DWORD WHQLLevel = 0;
};

// Everything starts at zero, so a capability that is not filled in reads as unsupported.
struct D3DCAPS8 {
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  UINT AdapterOrdinal = 0;
  DWORD Caps = 0, Caps2 = 0, Caps3 = 0, PresentationIntervals = 0, CursorCaps = 0, DevCaps = 0;
  DWORD PrimitiveMiscCaps = 0, RasterCaps = 0, ZCmpCaps = 0, SrcBlendCaps = 0, DestBlendCaps = 0;
  DWORD AlphaCmpCaps = 0, ShadeCaps = 0, TextureCaps = 0, TextureFilterCaps = 0;
  DWORD CubeTextureFilterCaps = 0, VolumeTextureFilterCaps = 0, TextureAddressCaps = 0;
  DWORD VolumeTextureAddressCaps = 0, LineCaps = 0;
  DWORD MaxTextureWidth = 0, MaxTextureHeight = 0, MaxVolumeExtent = 0;
  DWORD MaxTextureRepeat = 0, MaxTextureAspectRatio = 0, MaxAnisotropy = 0;
  float MaxVertexW = 0, GuardBandLeft = 0, GuardBandTop = 0, GuardBandRight = 0, GuardBandBottom = 0;
  float ExtentsAdjust = 0;
  DWORD StencilCaps = 0, FVFCaps = 0, TextureOpCaps = 0;
  // The two limits can differ: a stage may combine colours without having a texture of its own.
  DWORD MaxTextureBlendStages = 0, MaxSimultaneousTextures = 0;
  DWORD VertexProcessingCaps = 0, MaxActiveLights = 0, MaxUserClipPlanes = 0;
  DWORD MaxVertexBlendMatrices = 0, MaxVertexBlendMatrixIndex = 0;
  float MaxPointSize = 0;
  DWORD MaxPrimitiveCount = 0, MaxVertexIndex = 0, MaxStreams = 0, MaxStreamStride = 0;
  DWORD VertexShaderVersion = 0, MaxVertexShaderConst = 0, PixelShaderVersion = 0;
  float MaxPixelShaderValue = 0;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth = 0, BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT BackBufferCount = 0;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  // Zero is not one of the named effects, so the caller has to choose one before creating or
  // resetting a device.
  D3DSWAPEFFECT SwapEffect = static_cast<D3DSWAPEFFECT>(0);
  HWND hDeviceWindow = nullptr;
  // Full screen is the default, so a windowed program must set this itself.
  BOOL Windowed = FALSE;
  BOOL EnableAutoDepthStencil = FALSE;
  // Counts only when EnableAutoDepthStencil is set.
  D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  DWORD Flags = 0;
  // Must stay 0 in windowed mode, where the desktop sets the rate.
  UINT FullScreen_RefreshRateInHz = 0;
  UINT FullScreen_PresentationInterval = 0;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  UINT Width = 0, Height = 0;
};

struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_VERTEXDATA;
  D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
  DWORD FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_INDEX16;
  D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
};

struct D3DVIEWPORT8 {
  DWORD X = 0, Y = 0, Width = 0, Height = 0;
  // The defaults map depth to the full range from 0 to 1; a viewport with MaxZ at 0 would put
  // everything at the near end.
  float MinZ = 0, MaxZ = 1;
};

struct D3DLOCKED_RECT {
  // Bytes from one row to the next, which may be more than width x pixel size. Row y starts at
  // pBits + y x Pitch, so copy row by row.
  INT Pitch = 0;
  void* pBits = nullptr;
};

struct D3DRECT {
  // These have no default values, so set all four. The right and bottom edges are exclusive: 0, 0,
  // 640, 480 covers a whole 640 x 480 target.
  LONG x1, y1, x2, y2;
};

struct D3DLIGHT8 {
  D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
  D3DCOLORVALUE Diffuse{0, 0, 0, 0}, Specular{0, 0, 0, 0}, Ambient{0, 0, 0, 0};
  D3DVECTOR Position{0, 0, 0}, Direction{0, 0, 0};
  // Point and spot lights fade by 1 / (A0 + A1 x d + A2 x d x d): with only A1 = 0.5, distance 4
  // gives half the light. The defaults make that divisor zero, so at least one factor must be set
  // for those types.
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
  // Full inner and outer cone angles of a spot light in radians; Theta may not exceed Phi.
  float Theta = 0, Phi = 0;
};

struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse{0, 0, 0, 0}, Ambient{0, 0, 0, 0}, Specular{0, 0, 0, 0}, Emissive{0, 0, 0, 0};
  float Power = 0;
};

// ---------------------------------------------------------------- interfaces


class RefCounted : public virtual IUnknown {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists after the delete. Deleting
    // itself also means that the object must have been made with new.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  // The creator holds the first reference, so one Release without any AddRef destroys the object.
  ULONG refs_ = 1;
};

// Declared ahead because a resource returns its device, while the device's own methods take
// resources.
class IDirect3DDevice8;

// The virtual base lets a class derive from both an interface and RefCounted with a single
// IUnknown, so that RefCounted's AddRef and Release serve the interface too.
class IDirect3DResource8 : public virtual IUnknown {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
};

class IDirect3DSurface8 : public virtual IUnknown {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
};

// What the device binds to a texture stage.
class IDirect3DBaseTexture8 : public IDirect3DResource8 {
 public:
  virtual DWORD GetLevelCount() = 0;
  // OpenGL texture object behind the texture, uploaded first when its pixels changed (0 for a
  // texture of the recording device). Called by the OpenGL device with its context current.
  virtual unsigned GLTextureName() = 0;
};

// A 2-D texture with its mip levels. Pixels are kept in memory in the Direct3D layout
// (A8R8G8B8: bytes B, G, R, A; rows top first); the OpenGL device uploads them when the texture is
// bound after a change, so a managed texture survives every reset.
class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // By COM convention the returned surface carries a reference that the caller must release.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
  // A null rect means the whole level. Each successful lock needs its UnlockRect, and the pointer
  // is not valid after that.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DVertexBuffer8 : public IDirect3DResource8 {
 public:
  // Offset and size are in bytes, not vertices; in Direct3D, zero for both locks the entire
  // buffer.
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

// 16- or 32-bit vertex indices for indexed drawing.
class IDirect3DIndexBuffer8 : public IDirect3DResource8 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3DDevice8 : public virtual IUnknown {
 public:
  // Drives recovery from a lost device: D3DERR_DEVICELOST means wait, D3DERR_DEVICENOTRESET means
  // that Reset can now be tried.
  virtual HRESULT TestCooperativeLevel() = 0;
  // The class keyword declares IDirect3D8 in place, since its definition follows later.
  virtual HRESULT GetDirect3D(class IDirect3D8** d3d) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetCreationParameters(UINT* adapter, D3DDEVTYPE* type, HWND* focus, DWORD* behavior) = 0;
  // Resources in the default pool must be released first or the reset fails in Direct3D.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWnd, const void* dirty) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;

  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) = 0;

  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // A count of 0 with null rects clears the whole viewport; a z of 1 is the farthest depth.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetVertexShader(DWORD fvf) = 0;
  virtual HRESULT GetVertexShader(DWORD* fvf) = 0;
  // The stride should equal the vertex size of the current format, or vertices are read from the
  // wrong offsets.
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
  virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) = 0;
  // Counts primitives, not vertices: two separate triangles are 2, read from 6 vertices.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data,
                                  UINT stride) = 0;

  // Index buffers and indexed drawing.
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) = 0;
  // The base is added to each index: with base 100, index 5 reads vertex 105, so several meshes
  // can share one vertex buffer without rewriting their indices.
  virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) = 0;
  virtual HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) = 0;
  // Draws primitiveCount primitives from the indices starting at startIndex; every index lies in
  // minIndex .. minIndex + numVertices - 1 and is counted from the base vertex of SetIndices.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) = 0;
  // Textures (d3d8_texture.h). Levels 0 makes the whole mip chain down to 1 x 1.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture) = 0;
  // Render targets. A texture made with D3DUSAGE_RENDERTARGET (default pool) gives its level 0 as
  // a target; the back buffer and the automatic depth-stencil surface are the targets after
  // creation and after every reset. SetRenderTarget with a null colour surface keeps the current
  // one, with a null depth surface draws without depth and stencil; it sets the viewport to the
  // whole target. The depth surface must be at least as large as the colour surface.
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                            IDirect3DSurface8** surface) = 0;
  virtual HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) = 0;
  virtual HRESULT GetRenderTarget(IDirect3DSurface8** target) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) = 0;
};

class IDirect3D8 : public virtual IUnknown {
 public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) = 0;
  virtual UINT GetAdapterModeCount(UINT adapter) = 0;
  // Modes are numbered from 0 to GetAdapterModeCount - 1.
  virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE ms) = 0;
  // Complements CheckDeviceFormat: two formats can each be supported and still not work together
  // as colour and depth targets.
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) = 0;
  // Needs no device, so the vertex processing flags for CreateDevice can be chosen from the
  // result.
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;
};

// Creates the Direct3D object: the OpenGL one, or what a test installed with
// SetDirect3DFactoryForTesting. nullptr for a wrong SDK version.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
using Direct3DFactory = IDirect3D8* (*)();
// Has to be called before Direct3DCreate8 to have any effect on the object that it returns.
void SetDirect3DFactoryForTesting(Direct3DFactory factory);

// Number of vertices of a primitive run, and the byte size of a vertex of an FVF (0 when the
// format is one the device does not draw).
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitiveCount);
// Position, normal and one pair of texture coordinates (0x112) take 12 + 12 + 8 = 32 bytes;
// position, diffuse colour and one pair (0x142) take 12 + 4 + 8 = 24.
UINT FvfStride(DWORD fvf);
