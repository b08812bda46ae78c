// The parts of platform/Files.h that the standard library does alike on
// every system: what lies under a name, and names as text.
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
