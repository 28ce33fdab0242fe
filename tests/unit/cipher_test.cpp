/*
 * Checks key derivation, the byte cipher and the file helpers built around them against values
 * worked out by hand. The in-memory tests call TEncrypt and SplitLines directly, while the others
 * run inside an empty directory made current for each test, where names with backslashes and any
 * letter case must find real files. A saved list becomes text with CR LF after each line, is
 * enciphered under a key made from the base key and the file's name, and reads back only under a
 * name giving the same key. Two pieces of process state are touched, the current directory and
 * RandSeed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/u_Encrypt.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory that is the current directory for the test's lifetime.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // Process id and test name keep parallel runs apart; leftovers under the same name are deleted
    // before use.
    dir_ = fs::temp_directory_path() / ("skelvane-cipher-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so the process never has a current directory that
    // is gone.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void WriteRaw(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on file when
    // this returns.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadRaw(const std::string& path) {
    // A file that can't be opened reads as an empty string.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  fs::path old_, dir_;
  TEncrypt enc_;
};

TEST(Cipher, KeyFromNameByHand) {
  TEncrypt e;
  // Each upper-cased byte is weighted by its position from 1: 65 * 1 + 66 * 2 = 197. The flag
  // chooses whether the sum is subtracted from the base or added.
  EXPECT_EQ(e.KeyFromName("AB", 1000, false), 1000 - 197);
  EXPECT_EQ(e.KeyFromName("ab", 1000, false), 1000 - 197);  // case does not matter
  EXPECT_EQ(e.KeyFromName("AB", 1000, true), 1000 + 197);
  EXPECT_EQ(e.KeyFromName("LEVELS\\STD\\1.lvl", 50000, false), 50000 - 10138);
  // Base 0 gives key 0 for any name, which the file tests below use for plain text.
  EXPECT_EQ(e.KeyFromName("anything", 0, false), 0);
  // an extra prefix gives another key
  EXPECT_NE(e.KeyFromName(".\\AB", 1000, false), e.KeyFromName("AB", 1000, false));
  // bytes above 127 count as unsigned and only a..z are folded
  EXPECT_EQ(e.KeyFromName("\xE4", 1000, false), 1000 - 0xE4);
  // a path long enough to pass 2^31 in the sum wraps instead of failing
  std::string longPath(10000, '\xFF');
  // The sum here is 255 * 10000 * 10001 / 2, about 12.75 billion.
  EXPECT_NO_THROW(e.KeyFromName(longPath, DATA_FILE_KEY_BASE, false));
}

TEST(Cipher, KeystreamByHand) {
  TEncrypt e;
  TMemoryStream s;
  s.Memory = {0, 0, 0, 0, 0, 0};
  e.Crypt(s, 0, 1, false);
  // Ciphering zeros shows the keystream itself. Mode 0 adds it modulo 256, so 'e' gives 101 + 220
  // - 256 = 65, and mode 1 subtracts it. Each call starts the stream again from the key.
  EXPECT_EQ(s.Memory, (std::vector<std::uint8_t>{8, 220, 51, 69, 171, 81}));
  s.Memory = {'H', 'e', 'l', 'l', 'o'};
  e.Crypt(s, 0, 1, false);
  EXPECT_EQ(s.Memory, (std::vector<std::uint8_t>{80, 65, 159, 177, 26}));
  e.Crypt(s, 1, 1, false);
  EXPECT_EQ(std::string(s.Memory.begin(), s.Memory.end()), "Hello");
  EXPECT_EQ(s.Position, 0u);
  // other modes and key 0 (keyed form) leave the bytes alone
  e.Crypt(s, 2, 1, false);
  e.CryptKeyed(s, 0, 0, false);
  EXPECT_EQ(std::string(s.Memory.begin(), s.Memory.end()), "Hello");
}

TEST(Cipher, SharedGeneratorIsRestored) {
  TEncrypt e;
  RandSeed = 0x12345678;
  EXPECT_EQ(Random(256), 203);
  TMemoryStream s;
  s.Memory.assign(100, 7);
  e.Crypt(s, 0, 42, false);
  // 121 is the second draw from the seed above; a cipher that left its own generator state behind
  // would change it.
  EXPECT_EQ(Random(256), 121);  // the second draw is unchanged by ciphering in between
}

TEST(Cipher, LineSplitting) {
  // CR LF is one break but LF CR is two, a final break adds no empty line, and a zero byte ends
  // the text. That case passes its length, 9, as the literal alone would stop at the zero.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) {
    auto got = SplitLines(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(got, c.lines) << "text of " << c.text.size() << " bytes";
  }
}

TEST_F(ScratchDir, StringListRoundTripThroughFile) {
  ASSERT_TRUE(ForceDirectories("LEVELS\\Std"));
  TStringList list;
  list.Add("first line");
  list.Add("");
  list.Add("0.5");
  enc_.SaveStringList("LEVELS\\Std\\1.LVL", 0, list, DATA_FILE_KEY_BASE, false, true);
  std::string raw = ReadRaw("LEVELS/Std/1.LVL");
  EXPECT_EQ(raw.size(), std::string("first line\r\n\r\n0.5\r\n").size());
  EXPECT_EQ(raw.find("first"), std::string::npos);  // enciphered on disk

  TStringList back;
  // Letters are folded before the key is summed, so this spelling gives the key used for saving.
  enc_.LoadStringList("levels\\STD\\1.lvl", 1, back, DATA_FILE_KEY_BASE, false, true);
  EXPECT_EQ(back.Strings, list.Strings);

  // a different directory prefix derives another key: the text comes back garbled
  TStringList other;
  enc_.LoadStringList(".\\LEVELS\\Std\\1.LVL", 1, other, DATA_FILE_KEY_BASE, false, true);
  EXPECT_NE(other.Strings, list.Strings);

  // base key 0 reads and writes plain text
  enc_.SaveStringList("PLAIN.TXT", 0, list, 0, false, true);
  EXPECT_EQ(ReadRaw("PLAIN.TXT"), std::string("first line\r\n\r\n0.5\r\n"));
  TStringList empty;
  enc_.SaveStringList("EMPTY.TXT", 0, empty, DATA_FILE_KEY_BASE, false, true);
  EXPECT_EQ(ReadRaw("EMPTY.TXT"), "");
  // The list still holds three lines here, so loading must clear it even when the file has none.
  enc_.LoadStringList("EMPTY.TXT", 1, back, DATA_FILE_KEY_BASE, false, true);
  EXPECT_EQ(back.Count(), 0);
}

TEST_F(ScratchDir, MissingFilesRaiseAndKeepTheList) {
  TStringList list;
  list.Add("kept");
  EXPECT_THROW(enc_.LoadStringList("NOPE.TXT", 1, list, DATA_FILE_KEY_BASE, false, true), EFOpenError);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(enc_.SaveStringList("NODIR\\X.TXT", 0, list, DATA_FILE_KEY_BASE, false, true), EFCreateError);
  EXPECT_FALSE(fs::exists("NODIR"));
}

TEST_F(ScratchDir, SaveReplacesWholeFileAndLeavesNoTemporary) {
  WriteRaw("CFG.TXT", "old content that is much longer than the new one");
  TStringList list;
  list.Add("new");
  enc_.SaveStringList("cfg.txt", 0, list, 0, false, true);  // found through another case
  EXPECT_EQ(ReadRaw("CFG.TXT"), "new\r\n");
  int entries = 0;
  // Exactly one entry proves that neither a temporary nor a second file spelled cfg.txt was left.
  for (auto& e : fs::directory_iterator(".")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ScratchDir, ListFilesSortedWithoutDotNames) {
  fs::create_directories("SOUNDS");
  for (const char* n : {"S10.H4V", "s2.h4v", "S1.H4V", ".S3.H4V", "X.H4V", "S4.WAV"}) WriteRaw(std::string("SOUNDS/") + n, "x");
  fs::create_directories("SOUNDS/S9.H4V");  // directories are not listed
  TStringList list;
  enc_.ListFiles("Sounds\\S*.H4V", list);
  // Names sort as text, so S10 comes before s2.
  EXPECT_EQ(list.Strings, (std::vector<std::string>{"S1.H4V", "S10.H4V", "s2.h4v"}));
  enc_.ListFiles("Sounds\\Q*.H4V", list);
  EXPECT_EQ(list.Count(), 0);
  enc_.ListFiles("Missing\\*.*", list);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ScratchDir, ResolverMatchesComponentsWithoutCase) {
  fs::create_directories("DATAS/Levels/Std");
  WriteRaw("DATAS/Levels/Std/1.LVL", "x");
  EXPECT_TRUE(FileExists("datas\\LEVELS\\std\\1.lvl"));
  EXPECT_TRUE(DirectoryExists("DATAS\\LEVELS\\"));
  // Components that exist take their spelling from disk; the last one, which doesn't, stays as
  // given.
  EXPECT_EQ(ResolvePath("DATAS\\LEVELS\\STD\\NEW.REC"), "DATAS/Levels/Std/NEW.REC");
  // an empty component never matches
  EXPECT_FALSE(FileExists("DATAS\\\\Levels\\Std\\1.LVL"));
  EXPECT_FALSE(DirectoryExists("DATAS\\LEVELS\\\\"));
  EXPECT_EQ(ResolvePath(""), "");
}

}  // namespace
