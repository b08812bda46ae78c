// The parts of platform/Files.h that are alike on every system: what lies
// under a name, names as text, and a whole file written through the
// system's own TOutputFile.
#include <filesystem>

#include "platform/Files.h"

bool IsRegularFile(const std::string& Path) {
  std::error_code Code;
  return std::filesystem::is_regular_file(Path, Code);
}

bool IsDirectory(const std::string& Path) {
  std::error_code Code;
  return std::filesystem::is_directory(Path, Code);
}

bool SameFile(const std::string& A, const std::string& B) {
  std::error_code Code;
  return std::filesystem::equivalent(A, B, Code);
}

bool MakeDirectories(const std::string& Path, std::string& Error) {
  std::error_code Code;
  std::filesystem::create_directories(Path, Code);
  if (Code) Error = "cannot create " + Path + ": " + Code.message();
  return !Code;
}

std::string ParentPath(const std::string& Path) { return std::filesystem::path(Path).parent_path().string(); }

std::string JoinPath(const std::string& Dir, const std::string& Rest) {
  return (std::filesystem::path(Dir) / Rest).lexically_normal().string();
}

bool TOutputFile::Fail(const std::string& Why) {
  FError = Why;
  Discard();
  return false;
}

bool WriteWholeFile(const std::string& Path, std::string_view Bytes, std::string& Error) {
  TOutputFile File;
  const bool Ok = File.Create(Path) && File.Append(Bytes) && File.Commit();
  if (!Ok) Error = File.Error();
  return Ok;
}
