// The run-time library pieces the engine code leans on: exceptions, string lists and memory
// streams. Strings are byte strings (Windows-1252 text inside the game).
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Base of the errors the run-time raises; Message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file could not be opened for reading (the reason, when there is one beyond its absence).
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& fileName, const std::string& reason = "");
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

// The run-time's conversion of a text to an integer (StrToInt64 without its exception): leading
// blanks are skipped, then one optional sign, then decimal digits, or hexadecimal digits after
// "$", "0x" or "x" (either case); nothing may follow, not even a blank. False for an empty
// text, any other character, a second sign, or a value beyond the signed 64-bit range; the
// value is then left as it was.
bool TryStrToInt64(const std::string& s, std::int64_t& value);

// Lines of a text list read as integers, each by the run-time's conversion and within a range
// of its own. The first failure (a missing line, a text that is no integer, a value out of
// range, or a problem the caller names) is kept with the file name and its 1-based line
// number; what a failure means (the file refused, a default taken) is the caller's rule.
class TIntegerLines {
 public:
  TIntegerLines(const TStringList& lines, std::string fileName)
      : lines_(lines), fileName_(std::move(fileName)) {}

  // True when line k (0-based) exists; a missing line is a failure.
  bool Has(std::int64_t k);
  // Line k as it stands; empty when it is missing (a failure).
  const std::string& Text(std::int64_t k);
  // Line k as an integer in lo..hi; false on a failure, value then left as it was.
  bool Read(std::int64_t k, std::int64_t lo, std::int64_t hi, std::int64_t& value);
  // Line k as an integer in lo..hi, or fallback on a failure.
  std::int64_t Get(std::int64_t k, std::int64_t lo, std::int64_t hi, std::int64_t fallback);
  template <typename T>
  bool ReadAs(std::int64_t k, std::int64_t lo, std::int64_t hi, T& out) {
    std::int64_t v = 0;
    if (!Read(k, lo, hi, v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  // v, found on line k, within lo..hi; a value out of range is a failure.
  bool InRange(std::int64_t k, std::int64_t v, std::int64_t lo, std::int64_t hi);
  // Keeps a problem of line k when it is the first failure; always false.
  bool Fail(std::int64_t k, const std::string& problem);

  bool Ok() const { return failedLine_ == 0; }
  // The first failure's 1-based line number (0 when there is none) and what was wrong there.
  std::int64_t FailedLine() const { return failedLine_; }
  const std::string& Problem() const { return problem_; }
  // "<file>, line <n>: <problem>"; empty while there is no failure.
  std::string Error() const;
  const std::string& FileName() const { return fileName_; }
  int Count() const { return lines_.Count(); }

 private:
  const TStringList& lines_;
  std::string fileName_;
  std::int64_t failedLine_ = 0;
  std::string problem_;
};

// ASCII-only case folding, as file names and keys need it (no locale rules).
std::string UpperCaseAscii(const std::string& s);
bool SameTextAscii(const std::string& a, const std::string& b);
// The text without its leading and trailing blanks and tabs.
std::string Trim(const std::string& s);
