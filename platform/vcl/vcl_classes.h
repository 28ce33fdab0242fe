// The run-time library pieces the engine code leans on: exceptions, string lists and memory
// streams. Strings are byte strings (Windows-1252 text inside the game).
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Base of the errors the run-time raises; Message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file could not be opened for reading.
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& fileName);
  std::string FileName;
};

// A file could not be created or written.
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& fileName, const std::string& reason = "");
  std::string FileName;
};

// Data read from a file does not have the expected form.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

class TStringList {
 public:
  std::vector<std::string> Strings;

  int Count() const { return static_cast<int>(Strings.size()); }
  void Clear() { Strings.clear(); }
  int Add(const std::string& s) {
    Strings.push_back(s);
    return Count() - 1;
  }
  std::string& operator[](int i) { return Strings.at(static_cast<size_t>(i)); }
  const std::string& operator[](int i) const { return Strings.at(static_cast<size_t>(i)); }
  // Index of the first line equal to s without regard to ASCII case, or -1.
  int IndexOf(const std::string& s) const;
};

class TMemoryStream {
 public:
  std::vector<std::uint8_t> Memory;
  std::size_t Position = 0;

  std::size_t Size() const { return Memory.size(); }
  std::uint8_t* Data() { return Memory.data(); }
  const std::uint8_t* Data() const { return Memory.data(); }
  void Clear() {
    Memory.clear();
    Position = 0;
  }
  // Reads the whole file through the path resolver; raises EFOpenError.
  void LoadFromFile(const std::string& fileName);
  // Writes the whole content (temporary file, then rename); raises EFCreateError.
  void SaveToFile(const std::string& fileName) const;
};

// Splits text into lines: a line ends at CR LF, a lone LF or a lone CR; the last line needs no
// line end; a NUL byte ends the text.
std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size);

// ASCII-only case folding, as file names and keys need it (no locale rules).
std::string UpperCaseAscii(const std::string& s);
bool SameTextAscii(const std::string& a, const std::string& b);
// The text without its leading and trailing blanks and tabs.
std::string Trim(const std::string& s);
