/*
 * Keeps logical fonts as plain descriptions on the heap and tracks the live ones in a shared set.
 * CreateFontA fills a description and registers its address. GetObjectA and DeleteObject look a
 * handle up in that set before they touch it, so null or an unregistered pointer gives 0 or FALSE.
 * The caller owns a font until DeleteObject.
 */
#include "platform/win32/wingdi.h"

#include <cstring>
#include <set>

struct HFONT__ {
  LOGFONTA desc;
};

namespace {
// The live fonts, so that a stale or foreign handle is refused rather than read.
std::set<HFONT__*>& Fonts() {
  static std::set<HFONT__*> fonts;
  return fonts;
}
}  // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  if (weight < 0 || weight > 1000) return nullptr;
  auto* f = new HFONT__;
  LOGFONTA& d = f->desc;
  d.lfHeight = height;
  d.lfWidth = width;
  d.lfEscapement = escapement;
  d.lfOrientation = orientation;
  d.lfWeight = weight;
  d.lfItalic = italic ? 1 : 0;
  d.lfUnderline = underline ? 1 : 0;
  d.lfStrikeOut = strikeOut ? 1 : 0;
  d.lfCharSet = static_cast<BYTE>(charSet);
  d.lfOutPrecision = static_cast<BYTE>(outPrecision);
  d.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  d.lfQuality = static_cast<BYTE>(quality);
  d.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // At most 31 characters are copied. The last byte keeps its initial zero, so a longer name is
  // cut but still terminated.
  if (faceName) std::strncpy(d.lfFaceName, faceName, LF_FACESIZE - 1);
  Fonts().insert(f);
  return f;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  auto* f = static_cast<HFONT__*>(object);
  if (!Fonts().count(f) || !out || size < static_cast<int>(sizeof(LOGFONTA))) return 0;
  std::memcpy(out, &f->desc, sizeof(LOGFONTA));
  return static_cast<int>(sizeof(LOGFONTA));
}

BOOL DeleteObject(HGDIOBJ object) {
  auto* f = static_cast<HFONT__*>(object);
  if (!Fonts().erase(f)) return FALSE;
  delete f;
  return TRUE;
}
