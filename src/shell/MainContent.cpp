// Content loading and part creation of TDemoMain. Loading stops at the first
// failing step; each step reports its own failure (the font step none).
#include "shell/MainContent.h"

#include <memory>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"
#include "display/AsciiDraw.h"
#include "parts/ContentMeshes.h"
#include "parts/DemoParts.h"
#include "scene3d/FluxMeshes.h"
#include "scene3d/FluxMeshes4.h"
#include "scenes/EpiloguePart.h"
#include "scenes/IndustryPart.h"
#include "scenes/IntroPart.h"
#include "scenes/PhoenixPart.h"
#include "scenes/ProloguePart.h"
#include "scenes/TechnoPart.h"
#include "scripts/CreditsScript.h"
#include "scripts/EpilogueScript.h"
#include "scripts/IntroScript.h"
#include "scripts/NoJokeScript.h"
#include "scripts/PrizeScript.h"
#include "shell/Main.h"
#include "text/EmuFonts.h"

namespace {

constexpr const char* kBasicTableKey = "ascii-basic.data";
constexpr const char* kRefinedTableKey = "ascii-refined.data";

}  // namespace

bool TDemoMain::LoadContent() {
  if (!LoadTables()) {
    FatalMessage(WithRefusal("Failed to load ASCII conversion tables."));
    return false;
  }
  if (!InitAudio()) return false;
  if (std::string FailedKey; !LoadFontsAndMeshes(*this, FailedKey)) {
    // A font says nothing when it fails, unless it was refused for its size.
    if (!FailedKey.empty()) FatalMessage(WithRefusal("Failed loading " + FailedKey));
    else if (!FArchive->Refusal().empty()) FatalMessage(FArchive->Refusal() + ".");
    return false;
  }
  return LoadMusic();
}

bool LoadFontsAndMeshes(TDemoMain& Main, std::string& FailedKey) {
  FailedKey.clear();
  // A font that fails ends loading without a message.
  if (!Fonts->LoadFromArchive(Main.Archive())) return false;
  for (const char* Key : MeshNames) {
    if (!Main.LoadMesh(Key)) {
      FailedKey = Key;
      return false;
    }
  }
  return true;
}

bool TDemoMain::LoadTables() {
  // Both 4 MB tables pass through one stream.
  TMemoryStreamEx Stream;
  if (!FArchive->ReadRecord(kBasicTableKey, Stream, kTableBytes)) return false;
  Stream.Rewind();
  if (!LoadBasicTable(Stream)) return false;
  Stream.Empty();
  if (!FArchive->ReadRecord(kRefinedTableKey, Stream, kTableBytes)) return false;
  Stream.Rewind();
  return LoadRefinedTable(Stream);
}

bool TDemoMain::LoadMesh(const std::string& Key) {
  TMemoryStreamEx Stream;
  if (!FArchive->ReadRecord(Key, Stream, kMaxMeshBytes)) return false;
  TFluxMesh Mesh;
  Stream.Rewind();
  if (!Mesh.LoadFromStream(Stream)) return false;
  FluxMeshes->AddNew("")->ConvertFrom(Mesh);
  return true;
}

void TDemoMain::CreateParts() {
  // Drawing order: the six 3D scenes, then the five scripts whose lettering
  // lies over them. Each class sets its own window.
  Parts->Add(std::make_unique<TProloguePart>());  // ticks 0 to 2048
  Parts->Add(std::make_unique<TIntroPart>());     // 3072 to 4352
  Parts->Add(std::make_unique<TIndustryPart>());  // 2048 to 3072
  Parts->Add(std::make_unique<TTechnoPart>());    // 4352 to 5632
  Parts->Add(std::make_unique<TPhoenixPart>());   // 5632 to 7936
  Parts->Add(std::make_unique<TEpiloguePart>());  // 7936 to 8960
  Parts->Add(MakeScript<TIntroScript>());         //    0 to 2048
  Parts->Add(MakeScript<TPrizeScript>());         // 2048 to 4352
  Parts->Add(MakeScript<TNoJokeScript>());        // 4352 to 5632
  Parts->Add(MakeScript<TCreditsScript>());       // 5632 to 7936
  Parts->Add(MakeScript<TEpilogueScript>());      // 7936 to 8960
}
