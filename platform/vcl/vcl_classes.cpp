/*
 * Helpers for text and whole files: errors that carry the file name, ASCII case folding, trimming,
 * line splitting and a stream held in memory. List lookup goes through SameTextAscii, so it
 * ignores ASCII case and returns the first match.
 */
#include "platform/vcl/vcl_classes.h"

#include "platform/vcl/vcl_files.h"

EFOpenError::EFOpenError(const std::string& fileName)
    : Exception("Cannot open file \"" + fileName + "\""), FileName(fileName) {}

EFCreateError::EFCreateError(const std::string& fileName, const std::string& reason)
    : Exception("Cannot create file \"" + fileName + "\"" + (reason.empty() ? "" : ". " + reason)),
      FileName(fileName) {}

std::string UpperCaseAscii(const std::string& s) {
  std::string r = s;
  // Bytes outside a to z pass unchanged, so UTF-8 sequences stay intact.
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperCaseAscii(a) == UpperCaseAscii(b);
}

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

int TStringList::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameTextAscii(Strings[static_cast<size_t>(i)], s)) return i;
  return -1;
}

// A zero byte ends the text early. CR, LF and CR LF each count as one break, so "a\r\n\nb" gives
// "a", "" and "b"; a break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < size && data[i] != 0) {
    std::size_t start = i;
    while (i < size && data[i] != 0 && data[i] != '\r' && data[i] != '\n') ++i;
    lines.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
    if (i < size && data[i] == '\r') {
      ++i;
      if (i < size && data[i] == '\n') ++i;
    } else if (i < size && data[i] == '\n') {
      ++i;
    }
  }
  return lines;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  Memory = LoadFileBytes(fileName);
  Position = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const { SaveFileBytes(fileName, Memory); }
