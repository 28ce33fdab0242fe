// Saving a file through the file layer: a kill at any moment leaves the old or the new file
// whole, and what a killed save left behind goes with the next save of the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kill_during_save.h"
#include "platform/vcl/vcl_files.h"

namespace {

namespace fs = std::filesystem;

class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("skelvane-save-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Version n of the file: its number, a body whose length depends on it, and an end mark.
std::string Version(int n) {
  return "v" + std::to_string(n) + "\n" + std::string(20000 + (n % 7) * 3000, static_cast<char>('a' + n % 26)) +
         "\nend v" + std::to_string(n) + "\n";
}

bool IsWholeVersion(const std::string& text) {
  if (text.size() < 2 || text[0] != 'v') return false;
  int n = std::atoi(text.c_str() + 1);
  return text == Version(n);
}

TEST_F(SaveFile, KilledSavesLeaveAWholeVersionAndNoTemporaryFileAfterTheNextSave) {
  const fs::path file = dir_ / "DATA.CFG";
  KillDuringSaves(file, 60, [&](int n) {
    std::string v = Version(n);
    SaveFileBytes(file.string(), std::vector<std::uint8_t>(v.begin(), v.end()));
  }, IsWholeVersion);
}

TEST_F(SaveFile, TemporaryFilesOfRunningWritersAndOtherFilesStay) {
  const fs::path file = dir_ / "A.CFG";
  // A temporary file of a process that has ended, one of this process, one of a process that
  // runs (the parent of this one), and names that only look alike.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string endedTemp = "A.CFG.tmp" + std::to_string(ended), ownTemp = "A.CFG.tmp" + std::to_string(::getpid()),
                    runningTemp = "A.CFG.tmp" + std::to_string(::getppid());
  for (const std::string& name : {endedTemp, ownTemp, runningTemp, std::string("A.CFG.tmpx1"),
                                  std::string("B.CFG.tmp") + std::to_string(ended), std::string("A.CFG.tmp")})
    std::ofstream(dir_ / name) << "half";
  SaveFileBytes(file.string(), {'n', 'e', 'w'});
  EXPECT_EQ(FileText(file), "new");
  EXPECT_FALSE(fs::exists(dir_ / endedTemp));
  EXPECT_FALSE(fs::exists(dir_ / ownTemp));
  EXPECT_TRUE(fs::exists(dir_ / runningTemp));
  EXPECT_TRUE(fs::exists(dir_ / "A.CFG.tmpx1"));
  EXPECT_TRUE(fs::exists(dir_ / ("B.CFG.tmp" + std::to_string(ended))));
  EXPECT_TRUE(fs::exists(dir_ / "A.CFG.tmp"));
}

}  // namespace
