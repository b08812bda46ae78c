// mkcontent: writes the content archive from the generators, records in load
// order (tables, fonts, meshes, music), every stamp 0, so the same inputs
// always give the same bytes. The archive is written whole or not at all, so
// an interrupted or failed build never leaves a half archive behind.
//   mkcontent OUT
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "archive/KestrixData.h"
#include "common/ToolArgs.h"
#include "fonts/FontRecords.h"
#include "meshes/MeshRecords.h"
#include "music/Soundtrack.h"
#include "platform/Files.h"
#include "platform/ProgramOutput.h"
#include "tables/AsciiTables.h"

namespace {

// Record types: only fonts (3) are looked for by type; the others are
// labels for people listing the archive.
enum TRecordType : std::uint16_t { rtTable = 1, rtMesh = 2, rtFont = 3, rtMusic = 4 };
constexpr double kStamp = 0.0;

void AddTables(TKXDataWriter& Writer) {
  std::vector<std::uint8_t> Basic, Refined;
  std::string Error;
  if (!BuildAsciiTables(kTableFontPath, Basic, Refined, Error)) throw std::runtime_error(Error);
  Writer.Add("ascii-basic.data", rtTable, kStamp, Basic);
  Writer.Add("ascii-refined.data", rtTable, kStamp, Refined);
}

void AddMeshes(TKXDataWriter& Writer) {
  for (const auto& [Key, Bytes] : BuildMeshRecords()) Writer.Add(Key, rtMesh, kStamp, Bytes);
}

void AddFonts(TKXDataWriter& Writer) {
  for (const auto& [Key, Bytes] : BuildFontRecords()) Writer.Add(Key, rtFont, kStamp, Bytes);
}

void AddMusic(TKXDataWriter& Writer) { Writer.Add("quil9inv.it", rtMusic, kStamp, BuildMusicModule()); }

// In this order; the fonts' own order makes their indices.
using TRecordGroup = void (*)(TKXDataWriter&);
constexpr TRecordGroup kGroups[] = {AddTables, AddFonts, AddMeshes, AddMusic};

}  // namespace

constexpr const char* kUsage =
    "usage: mkcontent OUT\n"
    "Generates the show's content archive (colour tables, fonts, meshes, music) and\n"
    "writes it to OUT, whole or not at all. The same inputs give the same bytes.\n"
    "Exit status: 0 success, 1 a failure, 2 a usage error.\n";

int main(int Argc, char** Argv) {
  FailExitOnLostOutput(RunName(Argv[0], "mkcontent"));
  if (Argc == 2 && std::string(Argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (Argc != 2) return UsageError("mkcontent", "expected one argument, the output file");
  if (Argv[1][0] == '-') return UsageError("mkcontent", std::string("unknown option ") + Argv[1]);
  const std::string Out = Argv[1];
  try {
    // Before the generators run: the archive must have somewhere to go.
    if (const std::string Dir = ParentPath(Out); !IsDirectory(Dir.empty() ? "." : Dir))
      throw std::runtime_error("no directory " + Dir);
    TKXDataWriter Writer;
    for (TRecordGroup Group : kGroups) Group(Writer);
    if (std::string Error; !Writer.SaveToFile(Out, Error)) throw std::runtime_error(Out + ": " + Error);
    std::printf("mkcontent: %zu records in %s\n", Writer.Count(), Out.c_str());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "mkcontent: %s\n", E.what());
    return 1;
  }
  return 0;
}
