/*
 * Maps file names written with either separator and in any ASCII case onto the names on the disk,
 * and does the file work through them. ResolvePath is the common entry: it splits a name into
 * parts, looks each one up in its folder, and yields an empty string for a malformed name, which
 * IsKind then takes for neither file nor folder. Failed reads and saves raise exceptions, while
 * queries and folder calls answer with false or an empty result. One observer for the whole
 * process hears of file checks and reads before the disk is touched.
 */
#include "platform/vcl/vcl_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/vcl/vcl_classes.h"

namespace {

// "Data\Maps/" gives "Data" and "Maps". An empty path or an empty part, as in "a//b", sets bad.
std::vector<std::string> SplitComponents(const std::string& path, bool& absolute, bool& bad) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  absolute = !p.empty() && p[0] == '/';
  bad = p.empty();
  if (absolute) p.erase(0, 1);
  if (!p.empty() && p.back() == '/') p.pop_back();  // one trailing separator names a folder
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (!bad) {
    std::size_t slash = p.find('/', start);
    std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty()) bad = true;
    parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // For the root alone the loop saw one empty part and set bad, yet the root is valid and simply
  // has no parts.
  if (absolute && p.empty()) bad = false, parts.clear();
  return parts;
}

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// The entry of dir whose name equals want without regard to case; empty when none.
std::string FindEntry(const std::string& dir, const std::string& want) {
  if (want == "." || want == "..") return want;
  // An exact name wins over entries that differ only in case, and needs no folder scan.
  if (Exists(Join(dir.empty() ? "." : dir, want))) return want;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d))
    if (SameTextAscii(e->d_name, want)) hits.emplace_back(e->d_name);
  ::closedir(d);
  if (hits.empty()) return "";
  // readdir promises no order; sorting makes the same entry win each time, "DATA" before "Data".
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

bool IsKind(const std::string& p, bool dir) {
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return false;
  return dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolvePath(const std::string& logical) {
  bool absolute = false, bad = false;
  std::vector<std::string> parts = SplitComponents(logical, absolute, bad);
  if (bad) return "";
  std::string path = absolute ? "/" : "";
  bool matching = true;
  for (const std::string& part : parts) {
    std::string name = part;
    if (matching) {
      std::string hit = FindEntry(path, part);
      if (hit.empty()) {
        // From the first part that is not on the disk, the rest is kept as written: with only
        // "data" there, "Data\New\a.txt" becomes "data/New/a.txt". This is how a file yet to be
        // created gets its path.
        matching = false;
      } else {
        name = hit;
      }
    }
    path = Join(path, name);
  }
  return path.empty() ? "." : path;
}

namespace {
TFileObserver& Observer() {
  // Built on first use, so an observer can be set during static initialization too.
  static TFileObserver observer;
  return observer;
}
void Notify(TFileQuery query, const std::string& logical) {
  if (Observer()) Observer()(query, logical);
}
}  // namespace

void SetFileObserver(TFileObserver observer) { Observer() = std::move(observer); }

bool FileExists(const std::string& logical) {
  Notify(TFileQuery::Exists, logical);
  return IsKind(ResolvePath(logical), false);
}
bool DirectoryExists(const std::string& logical) { return IsKind(ResolvePath(logical), true); }

std::vector<std::uint8_t> LoadFileBytes(const std::string& logical) {
  // Comes before the checks, so an attempt to read an absent file is reported as well.
  Notify(TFileQuery::Read, logical);
  std::string path = ResolvePath(logical);
  // A folder has to be caught here, since opening one with O_RDONLY succeeds.
  if (!IsKind(path, false)) throw EFOpenError(logical, IsKind(path, true) ? "It is a folder" : "");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(logical, std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw EFOpenError(logical, std::strerror(error));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  return bytes;
}

namespace {

// The temporary file a save of path by process pid writes first.
std::string TempName(const std::string& path, long pid) { return path + ".tmp" + std::to_string(pid); }

// Removes the temporary files earlier saves of path left behind when they were killed: those
// of this process and of processes that no longer exist. A temporary file of a running writer
// stays (it is renamed over the file in a moment).
void RemoveStaleTemps(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    // Nine digits fit both long and pid_t, so stol cannot throw; a name with anything else after
    // the prefix is left alone.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    long pid = std::stol(digits);
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH counts as gone:
    // EPERM means a live process of another user, whose file stays.
    if (pid == ::getpid() || (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
      stale.push_back(Join(dir, name));
  }
  ::closedir(d);
  // Deleted after the scan, so that the folder does not change under readdir.
  for (const std::string& p : stale) ::unlink(p.c_str());
}

// Makes a rename inside the folder of path survive a power loss.
void SyncFolder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Writes a temporary file beside the target and renames it over the target. The rename replaces
// the file in one step but needs both names on one file system, hence the same folder. A failure
// before it leaves the old content in place. The error text is taken before close and unlink,
// which may change errno.
void SaveFileBytes(const std::string& logical, const std::vector<std::uint8_t>& bytes) {
  std::string path = ResolvePath(logical);
  if (path.empty()) throw EFCreateError(logical, "bad path");
  RemoveStaleTemps(path);
  std::string tmp = TempName(path, ::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EFCreateError(logical, std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      throw EFCreateError(logical, why);
    }
    // write may take fewer bytes than asked; the next pass goes on from there.
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename, or a power loss could leave the name pointing at data that never
  // reached the disk.
  if (::fsync(fd) != 0) {
    std::string why = std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    throw EFCreateError(logical, why);
  }
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    throw EFCreateError(logical, why);
  }
  // The new file is in place; the folder's entry for it goes to the disk too. (A file system
  // that cannot sync folders has nothing more to give: the save stands.)
  SyncFolder(path);
}

bool DeleteFile(const std::string& logical) {
  std::string path = ResolvePath(logical);
  return IsKind(path, false) && ::unlink(path.c_str()) == 0;
}

bool ForceDirectories(const std::string& logical) {
  bool absolute = false, bad = false;
  std::vector<std::string> parts = SplitComponents(logical, absolute, bad);
  if (bad) return false;
  std::string sofar = absolute ? "/" : "";
  for (const std::string& part : parts) {
    // Each longer prefix is resolved anew, so an existing folder is reused in its own spelling:
    // with "save" on the disk, "Save\Slot1" makes only "save/Slot1".
    sofar = sofar.empty() ? part : (sofar == "/" ? "/" + part : sofar + "\\" + part);
    std::string path = ResolvePath(sofar);
    // EEXIST is let through because another process may have made the folder meanwhile; if a file
    // holds the last name, the final check returns false.
    if (!IsKind(path, true) && ::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(logical);
}

bool SetCurrentDir(const std::string& logical) {
  std::string path = ResolvePath(logical);
  return !path.empty() && ::chdir(path.c_str()) == 0;
}

std::string GetCurrentDir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  // As on Windows, a mask ending in ".*" also takes names without an extension ("*.*" takes
  // every name).
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
      MatchesMask(name, mask.substr(0, mask.size() - 2)))
    return true;
  // iterative wildcard match with backtracking on the last '*'
  std::size_t n = 0, m = 0, star = std::string::npos, mark = 0;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || up(mask[m]) == up(name[n]))) {
      ++n, ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string::npos) {
      // On a mismatch the last '*' takes one more character and the mask resumes behind it. With
      // "*.dat" and "a.b.dat", the dot at index 1 matches but 'b' fails against 'd'; later tries
      // reach index 3, where ".dat" fits.
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<std::string> FindFiles(const std::string& mask, TFindKind kind) {
  // Wildcards work in the last part only; the folder part is resolved like an ordinary path.
  std::string dir = ExtractFilePath(mask), pattern = ExtractFileName(mask);
  std::vector<std::string> names;
  std::string path = dir.empty() ? "." : ResolvePath(dir);
  if (path.empty()) return names;
  DIR* d = ::opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // The dot test also drops the entries "." and "..".
    if (name.empty() || name[0] == '.' || !MatchesMask(name, pattern)) continue;
    if (IsKind(Join(path, name), kind == TFindKind::Directories)) names.push_back(name);
  }
  ::closedir(d);
  // Sorted without case, then by bytes, so the result does not hang on readdir's order: "A.txt",
  // "a.txt", "B.txt".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string ua = UpperCaseAscii(a), ub = UpperCaseAscii(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

std::string ExtractFilePath(const std::string& path) {
  std::size_t p = path.find_last_of("\\/");
  // The separator stays, so this part followed by ExtractFileName's gives the whole path back.
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
  std::size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ProgramDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so one byte is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return GetCurrentDir();
  buf[n] = 0;
  std::string exe(buf);
  return exe.substr(0, exe.find_last_of('/'));
}

// Tests the text alone, without the disk: two dots in a row are refused wherever they stand, so
// "a..b" fails while "a.b" passes.
bool IsSafeLevelName(const std::string& name) {
  return name.find('\\') == std::string::npos && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}
