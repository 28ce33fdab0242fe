// Files as the program names them: logical paths with backslashes, relative to the current
// directory (DATAS once start-up has changed into it), each component matched without regard
// to ASCII case as the Windows file system did.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Maps a logical path to a file-system path. Backslashes become slashes; every existing
// component is matched without regard to case; from the first component that does not exist
// on, the rest is kept as written (so a new file can be created there). A path with an empty
// component ("A\\\\B", "\\A" is absolute) never matches anything: the result is empty.
std::string ResolvePath(const std::string& logical);

bool FileExists(const std::string& logical);

// Every question the program asks the file layer about a data file: whether it exists
// (FileExists) and reading it whole (LoadFileBytes), with the logical path as the caller wrote
// it. An observer (one at a time; nullptr removes it) sees each, in order, before it is answered.
enum class TFileQuery { Exists, Read };
using TFileObserver = std::function<void(TFileQuery, const std::string& logical)>;
void SetFileObserver(TFileObserver Observer);
bool DirectoryExists(const std::string& logical);

// The whole file; raises EFOpenError when it cannot be opened or read.
std::vector<std::uint8_t> LoadFileBytes(const std::string& logical);
// Writes to a temporary file in the same folder (<file>.tmp<pid>), flushes it, renames it over
// the old one and flushes the folder, so that a crash or kill at any moment leaves either the
// old or the new file whole; the old file is never deleted first. Temporary files that killed
// saves of the same file left behind (of this process or of one that has ended) are removed
// first. Raises EFCreateError.
void SaveFileBytes(const std::string& logical, const std::vector<std::uint8_t>& bytes);

bool DeleteFile(const std::string& logical);
// Creates the directory and any missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& logical);
bool SetCurrentDir(const std::string& logical);
std::string GetCurrentDir();

enum class TFindKind { Files, Directories };
// The names (without directory) of the entries matching a mask such as "Sounds\\S*.H4V"
// ('*' and '?' in the last component, matched without regard to case), sorted without regard
// to case as Windows returned them. Names beginning with a dot are left out.
std::vector<std::string> FindFiles(const std::string& mask, TFindKind kind = TFindKind::Files);

// Wildcard match of a single name, without regard to ASCII case.
bool MatchesMask(const std::string& name, const std::string& mask);

// "A\\B\\C.TXT" -> "A\\B\\" and "C.TXT" (either separator is accepted).
// A name read from a data file that goes into a file path: no path separator and no "..".
bool IsSafeLevelName(const std::string& name);
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
// The directory holding the running program.
std::string ProgramDirectory();
