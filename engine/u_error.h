// Result codes of the engine and its log.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win32/wintypes.h"

// Reports a problem the program goes on after (a file that could not be read or written, a
// setting that was refused) on standard error, as one line "skelvane: <Text>". Text may hold
// Windows-1252 bytes; they are written as UTF-8.
void ReportError(const std::string& Text);

// The engine's own result codes.
constexpr HRESULT VXERR_NODIRECT3D = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT VXERR_NOCOMPATIBLEDEVICES = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT VXERR_NOWINDOWABLEDEVICES = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT VXERR_NOHARDWAREDEVICE = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT VXERR_HALNOTCOMPATIBLE = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT VXERR_NOWINDOWEDHAL = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT VXERR_NODESKTOPHAL = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT VXERR_NOHALTHISMODE = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT VXERR_NONZEROREFCOUNT = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT VXERR_MEDIANOTFOUND = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT VXERR_RESIZEFAILED = static_cast<HRESULT>(0x8200000Cu);
constexpr HRESULT VXERR_NULLREFDEVICE = static_cast<HRESULT>(0x8200000Du);

// The engine log: turns a code into its (German, Windows-1252) message and writes HTML-formatted
// lines to a text file while active. Nothing in the program activates it.
class TProtokoll {
 public:
  std::FILE* LogFile = nullptr;
  HWND Window = nullptr;
  bool Active = false;

  TProtokoll();
  ~TProtokoll();
  void SetWindow(HWND window);
  void Deactivate();
  void CodeText(std::int32_t code, std::string& text);
  // Kind 0: fatal (then FatalError), 1: plain, 2: warning.
  void Write(const std::string& text, std::uint8_t kind);
  HRESULT LogError(HRESULT code, std::uint8_t kind);
  void FatalError();
};
