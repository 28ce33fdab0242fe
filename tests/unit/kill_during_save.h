// A writer killed at random moments: a child process runs Save(generation) for generation 1, 2,
// 3, ... until it is killed with SIGKILL after a random delay. After each kill the file must be
// one whole version (Check gives true for the file's bytes), and after the next save by this
// process no temporary file may be left beside it.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

// The temporary files (<name>.tmp...) in the folder of file.
inline std::vector<std::string> TempFilesBeside(const std::filesystem::path& file) {
  std::vector<std::string> left;
  const std::string prefix = file.filename().string() + ".tmp";
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) left.push_back(e.path().filename().string());
  return left;
}

inline std::string FileText(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the kill Runs times. Save is called in the child (it must raise or return; the child ends
// with _exit) and once more in this process after each kill.
inline void KillDuringSaves(const std::filesystem::path& file, int runs, const std::function<void(int)>& save,
                            const std::function<bool(const std::string&)>& check) {
  std::mt19937 random(20261226);
  save(0);
  ASSERT_TRUE(check(FileText(file)));
  int tempsSeen = 0;
  for (int run = 0; run < runs; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (int generation = 1;; ++generation) save(generation);
      } catch (...) {
      }
      ::_exit(3);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 15000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself (status " << status << ")";
    ASSERT_TRUE(std::filesystem::exists(file)) << "run " << run << ": the file is gone";
    ASSERT_TRUE(check(FileText(file))) << "run " << run << ": the file is not one whole version";
    tempsSeen += !TempFilesBeside(file).empty();
    save(0);
    ASSERT_TRUE(check(FileText(file)));
    ASSERT_EQ(TempFilesBeside(file), std::vector<std::string>{}) << "run " << run << ": after the next save";
  }
  ::testing::Test::RecordProperty("KillsThatLeftATemporaryFile", tempsSeen);
}
