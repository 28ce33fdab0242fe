/*
 * Enciphers and deciphers whole files in memory with a keystream drawn from the shared random
 * generator. The file calls first derive a key from the path and a base, then pass the bytes
 * through Crypt. A key of 0 means plain bytes throughout. Reading needs the same path text and
 * base as writing, apart from the case of ASCII letters.
 */
#include "engine/u_Encrypt.h"

#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"

TEncrypt* Encrypt = nullptr;
std::int32_t AssetKeyBase = 0;
std::int32_t DataKeyBase = 0;

std::int32_t TEncrypt::KeyFromName(const std::string& FileName, std::int32_t Base, bool Add) const {
  if (Base == 0) return 0;
  // Summed modulo 2^32: equal to the plain sum for every real path, and never undefined.
  std::uint32_t sum = 0;
  std::uint32_t i = 1;
  for (unsigned char c : FileName) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    // The position weight makes letter order count: "AB" sums to 65 + 2 * 66 = 197, "BA" to 196.
    // Base 1000 with "AB" gives 803, or 1197 with Add.
    sum += i * c;
    ++i;
  }
  std::uint32_t base = static_cast<std::uint32_t>(Base);
  return static_cast<std::int32_t>(Add ? base + sum : base - sum);
}

void TEncrypt::Crypt(TMemoryStream& Stream, std::uint8_t Mode, std::int32_t Key, bool UseTable) const {
  (void)UseTable;  // the table variant of the keystream is not used
  Stream.Position = 0;
  if (Mode != 0 && Mode != 1) return;
  std::uint32_t saved = RandSeed;
  // Seeding with the key replays the same sequence for both directions, one number per byte from
  // the start. The saved seed goes back afterwards so that other users of Random see no change.
  RandSeed = static_cast<std::uint32_t>(Key);
  for (std::uint8_t& b : Stream.Memory) {
    std::uint8_t r = static_cast<std::uint8_t>(Random(256));
    // Byte arithmetic wraps modulo 256, which makes the modes exact inverses: 250 + 10 is stored
    // as 4, and 4 - 10 gives 250 again.
    b = Mode == 0 ? static_cast<std::uint8_t>(b + r) : static_cast<std::uint8_t>(b - r);
  }
  RandSeed = saved;
}

void TEncrypt::CryptKeyed(TMemoryStream& Stream, std::uint8_t Mode, std::int32_t Key, bool UseTable) const {
  if (Key != 0) Crypt(Stream, Mode, Key, UseTable);
}

void TEncrypt::LoadStringList(const std::string& FileName, std::uint8_t Mode, TStringList& List,
                              std::int32_t Key, bool UseTable, bool DeriveKey) const {
  if (DeriveKey) Key = KeyFromName(FileName, Key, false);
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  if (Key != 0) Crypt(stream, Mode, Key, UseTable);
  List.Strings = SplitLines(stream.Data(), stream.Size());
}

void TEncrypt::SaveStringList(const std::string& FileName, std::uint8_t Mode, const TStringList& List,
                              std::int32_t Key, bool UseTable, bool DeriveKey) const {
  if (DeriveKey) Key = KeyFromName(FileName, Key, false);
  TMemoryStream stream;
  for (const std::string& line : List.Strings) {
    stream.Memory.insert(stream.Memory.end(), line.begin(), line.end());
    // Each line, including the last, ends in CR LF; an empty list gives an empty file.
    stream.Memory.push_back('\r');
    stream.Memory.push_back('\n');
  }
  if (Key != 0) Crypt(stream, Mode, Key, UseTable);
  stream.SaveToFile(FileName);
}

void TEncrypt::ListFiles(const std::string& Mask, TStringList& List) const {
  List.Clear();
  List.Strings = FindFiles(Mask, TFindKind::Files);
}

void TEncrypt::LoadFile(const std::string& FileName, std::int32_t Base, TMemoryStream& Stream) const {
  // Working in a local stream leaves the caller's Stream untouched if loading raises.
  TMemoryStream s;
  s.LoadFromFile(FileName);
  CryptKeyed(s, 1, KeyFromName(FileName, Base, false), false);
  Stream = std::move(s);
}

void TEncrypt::SaveFile(const std::string& FileName, std::int32_t Base, const TMemoryStream& Stream) const {
  // Crypt changes bytes in place, so a copy is enciphered and the caller keeps the plain data.
  TMemoryStream s = Stream;
  CryptKeyed(s, 0, KeyFromName(FileName, Base, false), false);
  s.SaveToFile(FileName);
}
