#include "shell/ArchiveSearch.h"

#include <system_error>

namespace fs = std::filesystem;

std::array<fs::path, 3> ArchiveCandidates(const fs::path& ProgramFile) {
  const fs::path Bin = ProgramFile.parent_path();
  if (Bin.empty()) return {kArchiveName, {}, {}};
  return {kArchiveName, (Bin / ".." / kArchiveName).lexically_normal(), (Bin / Q9_ARCHIVE_FROM_BIN).lexically_normal()};
}

std::string FindArchive(const fs::path& ProgramFile) {
  for (const fs::path& Candidate : ArchiveCandidates(ProgramFile)) {
    std::error_code Error;
    if (Candidate.empty() || !fs::is_regular_file(Candidate, Error)) continue;
    if (!ProgramFile.empty() && fs::equivalent(Candidate, ProgramFile, Error)) continue;
    return Candidate.string();
  }
  return kArchiveName;
}
