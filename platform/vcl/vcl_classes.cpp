/*
 * Turns raw bytes into lines and lines into checked integers, and gives the stream its file
 * access. TIntegerLines reads single lines through TryStrToInt64 and a range test, and its failing
 * paths end in Fail, which keeps the first problem only, so a caller can read many values in a row
 * and ask Ok or Error once at the end. TMemoryStream leaves paths and disk errors to LoadFileBytes
 * and SaveFileBytes, whose exceptions pass through it.
 */
#include "platform/vcl/vcl_classes.h"

#include "platform/vcl/vcl_files.h"

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : Exception("Cannot open file \"" + fileName + "\"" + (reason.empty() ? "" : ". " + reason)), FileName(fileName) {}

EFCreateError::EFCreateError(const std::string& fileName, const std::string& reason)
    : Exception("Cannot create file \"" + fileName + "\"" + (reason.empty() ? "" : ". " + reason)),
      FileName(fileName) {}

// Bytes from 0x80 up stay as they are, so accented Windows-1252 letters match only in the same
// case.
std::string UpperCaseAscii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperCaseAscii(a) == UpperCaseAscii(b);
}

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  // Without this return a text of blanks alone would hand npos to substr, which throws.
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

int TStringList::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameTextAscii(Strings[static_cast<size_t>(i)], s)) return i;
  return -1;
}

std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  // Each pass takes one line with its line end: "a", LF, LF, "b" gives "a", "" and "b", while a
  // line end closing the data opens no further line.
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
  // Assigned only once the read has succeeded, so an exception leaves the old content and
  // position.
  Memory = LoadFileBytes(fileName);
  Position = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const { SaveFileBytes(fileName, Memory); }

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A line's text as a message quotes it: at most 40 characters.
std::string Quoted(const std::string& text) {
  return "\"" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "\"";
}

}  // namespace

bool TryStrToInt64(const std::string& s, std::int64_t& value) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < n && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  }
  // A sign or a base prefix with no digits after it is refused here, as is an empty text.
  if (i == n) return false;
  // The magnitude may reach 2^63 only for a negative number (the lowest 64-bit value).
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int d = DigitValue(s[i]);
    if (d < 0 || static_cast<unsigned>(d) >= base) return false;
    // Tested before multiplying, so the magnitude cannot wrap. At the last digit of
    // 9223372036854775808 the quotient is 922337203685477579 without a minus, below the
    // 922337203685477580 read so far, so the text is refused; after a minus the limit is one
    // higher, the quotient equals what was read and the digit is taken.
    if (magnitude > (limit - static_cast<unsigned>(d)) / base) return false;
    magnitude = magnitude * base + static_cast<unsigned>(d);
  }
  value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

bool TIntegerLines::Has(std::int64_t k) {
  if (k >= 0 && k < lines_.Count()) return true;
  return Fail(k, "the file ends before this line");
}

const std::string& TIntegerLines::Text(std::int64_t k) {
  // Static, because the returned reference must outlive the call.
  static const std::string kNone;
  return Has(k) ? lines_[static_cast<int>(k)] : kNone;
}

bool TIntegerLines::Read(std::int64_t k, std::int64_t lo, std::int64_t hi, std::int64_t& value) {
  if (!Has(k)) return false;
  const std::string& text = lines_[static_cast<int>(k)];
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v)) return Fail(k, Quoted(text) + " is not an integer");
  if (!InRange(k, v, lo, hi)) return false;
  value = v;
  return true;
}

std::int64_t TIntegerLines::Get(std::int64_t k, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
  std::int64_t v = fallback;
  return Read(k, lo, hi, v) ? v : fallback;
}

bool TIntegerLines::InRange(std::int64_t k, std::int64_t v, std::int64_t lo, std::int64_t hi) {
  if (v >= lo && v <= hi) return true;
  return Fail(k, std::to_string(v) + " is outside the range " + std::to_string(lo) + " to " + std::to_string(hi));
}

bool TIntegerLines::Fail(std::int64_t k, const std::string& problem) {
  if (failedLine_ == 0) {
    failedLine_ = k < 0 ? 1 : k + 1;
    problem_ = problem;
  }
  return false;
}

std::string TIntegerLines::Error() const {
  if (Ok()) return "";
  return fileName_ + ", line " + std::to_string(failedLine_) + ": " + problem_;
}
