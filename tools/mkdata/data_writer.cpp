#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <filesystem>

#include "engine/u_Encrypt.h"
#include "platform/vcl/vcl_files.h"

TBytes ToBytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

TDataWriter::TDataWriter(std::string datasDir) : datasDir_(std::move(datasDir)) {
  if (!ForceDirectories(datasDir_)) throw EFCreateError(datasDir_, "cannot create the data folder");
}

std::string TDataWriter::Full(const std::string& logicalPath) const { return datasDir_ + "\\" + logicalPath; }

// The folders are made under exactly the spelling given: the program asks for some files under
// folders that differ only in case ("MESHES\STONES\" and "Meshes\"), and the resolver would
// put a new one into the folder of the other spelling. The file itself then lands in the folder
// of its own spelling.
void TDataWriter::MakeDir(const std::string& logicalPath) {
  std::string path = datasDir_ + "/" + logicalPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path)) throw EFCreateError(logicalPath, "cannot create folder");
}

void TDataWriter::WriteAsset(const std::string& logicalPath, const TBytes& plainBytes) {
  MakeDir(ExtractFilePath(logicalPath).empty() ? "." : ExtractFilePath(logicalPath));
  TEncrypt enc;
  TMemoryStream s;
  s.Memory = plainBytes;
  // The key comes from the logical path, not the full path on disk, so where the data folder lies
  // does not enter into it.
  enc.CryptKeyed(s, 0, enc.KeyFromName(logicalPath, DATA_FILE_KEY_BASE, false), false);
  s.SaveToFile(Full(logicalPath));
  written_.push_back(logicalPath);
}

void TDataWriter::WriteLines(const std::string& logicalPath, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  WriteAsset(logicalPath, ToBytes(text));
}

void TDataWriter::WritePlain(const std::string& logicalPath, const TBytes& bytes) {
  MakeDir(ExtractFilePath(logicalPath).empty() ? "." : ExtractFilePath(logicalPath));
  SaveFileBytes(Full(logicalPath), bytes);
  written_.push_back(logicalPath);
}

