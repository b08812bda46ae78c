#include "shell/ArchiveSearch.h"

#include "platform/Files.h"

std::array<std::string, 3> ArchiveCandidates(const std::string& ProgramFile) {
  const std::string Bin = ParentPath(ProgramFile);
  if (Bin.empty()) return {kArchiveName, {}, {}};
  return {kArchiveName, JoinPath(Bin, std::string("../") + kArchiveName), JoinPath(Bin, Q9_ARCHIVE_FROM_BIN)};
}

std::string FindArchive(const std::string& ProgramFile) {
  for (const std::string& Candidate : ArchiveCandidates(ProgramFile)) {
    if (Candidate.empty() || !IsRegularFile(Candidate)) continue;
    if (!ProgramFile.empty() && SameFile(Candidate, ProgramFile)) continue;
    return Candidate;
  }
  return kArchiveName;
}
