// The keyed byte cipher that every data file except the collision files passes through, the
// derivation of a file's key from its path, enciphered line lists and the file listing.
#pragma once
#include <cstdint>
#include <string>

#include "platform/vcl/vcl_classes.h"

// The program's base key. Every data file is enciphered with keys derived from it; the program
// and the sample-data maker both take it from here.
constexpr std::int32_t DATA_FILE_KEY_BASE = 0x2E5B17C3;

class TEncrypt {
 public:
  TEncrypt() = default;

  // Base minus (Base plus, with Add) the sum of i * byte over the upper-cased path; 0 for base 0.
  std::int32_t KeyFromName(const std::string& FileName, std::int32_t Base, bool Add) const;
  // Mode 0 enciphers, 1 deciphers, any other leaves the bytes; the position ends at 0. The
  // shared random generator is seeded with the key and restored afterwards.
  void Crypt(TMemoryStream& Stream, std::uint8_t Mode, std::int32_t Key, bool UseTable) const;
  void CryptKeyed(TMemoryStream& Stream, std::uint8_t Mode, std::int32_t Key, bool UseTable) const;
  // Raises EFOpenError for a missing or unreadable file; List is then unchanged.
  void LoadStringList(const std::string& FileName, std::uint8_t Mode, TStringList& List, std::int32_t Key,
                      bool UseTable, bool DeriveKey) const;
  // Raises EFCreateError when the file cannot be written; the old file then stays as it was.
  void SaveStringList(const std::string& FileName, std::uint8_t Mode, const TStringList& List,
                      std::int32_t Key, bool UseTable, bool DeriveKey) const;
  void ListFiles(const std::string& Mask, TStringList& List) const;

  // The whole file, deciphered with the key derived from its path and Base (0: plain).
  void LoadFile(const std::string& FileName, std::int32_t Base, TMemoryStream& Stream) const;
  // The bytes enciphered with the key derived from the path and Base, written whole.
  void SaveFile(const std::string& FileName, std::int32_t Base, const TMemoryStream& Stream) const;
};

// The one cipher object, made by the start-up, and the two base keys it sets (both hold
// DATA_FILE_KEY_BASE): AssetKeyBase for pictures, meshes, sounds, music, fonts, list and info
// files; DataKeyBase for settings, level, record and layout files.
extern TEncrypt* Encrypt;
extern std::int32_t AssetKeyBase;
extern std::int32_t DataKeyBase;
