// The show's pictures, pinned: at 200 ticks spread over the loop (with every
// part's first tick) the 160 x 100 canvas of each 3D scene that draws and the
// finished frame (display surface and console cells) must match the MD5
// digests in ShowDigests.txt. The ticks are drawn in ascending order from a
// fresh load, so the trail and echo surfaces carry the same history each time.
//
// The digests belong to the content they were made with: the file holds a
// fingerprint of the mesh records (which alone decide the canvases) and of
// every record the pictures read. When content changes on purpose, write the
// file anew from a build whose drawing code is trusted:
//   Q9_WRITE_DIGESTS=1 build/bin/test_capture --gtest_filter='ShowDigests.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/KestrixDb.h"
#include "archive/KestrixMD5.h"
#include "capture/CaptureShow.h"
#include "display/AsciiDraw.h"
#include "parts/DemoParts.h"

namespace {

constexpr std::int32_t kLoopTicks = 8960;
constexpr int kSpreadTicks = 194;
constexpr int kWrongShown = 10;
const std::string kArchive = Q9_BINARY_DIR "/quil9inv";
const std::string kDigestFile = Q9_SOURCE_DIR "/tests/capture/ShowDigests.txt";

std::string Hex(const TMD5Digest& D) {
  std::ostringstream Out;
  for (const std::uint8_t B : D) Out << std::hex << std::setw(2) << std::setfill('0') << int{B};
  return Out.str();
}

// The stored checksums of the records whose key passes Keep, in archive order.
template <class TKeep>
std::string Fingerprint(TKXDb& Archive, TKeep Keep) {
  TMD5 Md5;
  for (const TRecordInfo& R : Archive.Records())
    if (Keep(R.Key)) {
      Md5.Update(R.Key.data(), R.Key.size());
      Md5.Update(R.Checksum.data(), R.Checksum.size());
    }
  return Hex(Md5.Final());
}

bool EndsWith(const std::string& S, const std::string& End) {
  return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
}

struct TContent {
  std::string Meshes, Pictures;
};

TContent ContentOf(TKXDb& Archive) {
  return {Fingerprint(Archive, [](const std::string& K) { return EndsWith(K, ".mesh"); }),
          Fingerprint(Archive, [](const std::string& K) { return !EndsWith(K, ".it"); })};
}

struct TTickDigest {
  std::int32_t Tick;
  std::string Canvases, Frame;
};

void HashSurface(TMD5& Md5, const TEmuSurface& S) {
  for (int Y = 0; Y < S.Height(); ++Y)
    Md5.Update(S.Bits() + std::size_t(Y) * std::size_t(S.Pitch() / 4), std::size_t(S.Width()) * 4);
}

TTickDigest Capture(TShowCapture& Show, std::int32_t Tick) {
  const TCharInfo* Cells = Show.Render(Tick);
  TMD5 Canvases, Frame;
  for (int I = 0; I < Parts->Count(); ++I) {
    const auto* Part = dynamic_cast<const TDemoPart3D*>(Parts->Items(I));
    if (Part && Part->StartTick <= Tick && Tick <= Part->EndTick) HashSurface(Canvases, Part->Canvas);
  }
  HashSurface(Frame, AsciiDevice->Surface());
  for (int I = 0; I < kConsoleCells; ++I) {
    const std::uint16_t Cell[2] = {Cells[I].Char, Cells[I].Attributes};
    Frame.Update(Cell, sizeof Cell);
  }
  TTickDigest D{Tick, Hex(Canvases.Final()), Hex(Frame.Final())};
  Show.Tick();
  return D;
}

// Evenly spread, with every part's first tick, where two scenes draw.
std::vector<std::int32_t> ChosenTicks() {
  std::set<std::int32_t> Ticks;
  for (int K = 0; K < kSpreadTicks; ++K) Ticks.insert(K * kLoopTicks / kSpreadTicks);
  for (int I = 0; I < Parts->Count(); ++I) Ticks.insert(Parts->Items(I)->StartTick);
  Ticks.insert(kLoopTicks - 1);
  return {Ticks.begin(), Ticks.end()};
}

struct TDigestFile {
  TContent Content;
  std::vector<TTickDigest> Ticks;
};

bool Read(TDigestFile& F) {
  std::ifstream In(kDigestFile);
  std::string Line, Word;
  while (std::getline(In, Line)) {
    std::istringstream Fields(Line);
    if (!(Fields >> Word) || Word[0] == '#') continue;
    if (Word == "meshes") Fields >> F.Content.Meshes;
    else if (Word == "pictures") Fields >> F.Content.Pictures;
    else {
      TTickDigest D{std::atoi(Word.c_str()), "", ""};
      Fields >> D.Canvases >> D.Frame;
      F.Ticks.push_back(D);
    }
  }
  return !F.Ticks.empty();
}

bool Write(const TDigestFile& F) {
  std::ofstream Out(kDigestFile);
  Out << "# tick, MD5 of the 3D canvases drawing, MD5 of the display surface and cells.\n"
      << "# Written by Q9_WRITE_DIGESTS=1 build/bin/test_capture --gtest_filter='ShowDigests.*'\n"
      << "meshes " << F.Content.Meshes << "\npictures " << F.Content.Pictures << "\n";
  for (const TTickDigest& D : F.Ticks) Out << D.Tick << ' ' << D.Canvases << ' ' << D.Frame << '\n';
  return static_cast<bool>(Out);
}

class ShowDigests : public testing::Test {
protected:
  void SetUp() override {
    std::string Error;
    ASSERT_TRUE(Show.Load(kArchive, Error)) << Error;
    Content = ContentOf(DemoMain->Archive());
  }
  TShowCapture Show;
  TContent Content;
};

TEST_F(ShowDigests, EveryPinnedFrameIsDrawnExactlyAsBefore) {
  if (std::getenv("Q9_WRITE_DIGESTS")) {
    TDigestFile F{Content, {}};
    for (const std::int32_t Tick : ChosenTicks()) F.Ticks.push_back(Capture(Show, Tick));
    ASSERT_TRUE(Write(F)) << kDigestFile;
    GTEST_SKIP() << "wrote " << F.Ticks.size() << " digests to " << kDigestFile;
  }
  TDigestFile Pinned;
  ASSERT_TRUE(Read(Pinned)) << kDigestFile;
  const bool SameMeshes = Pinned.Content.Meshes == Content.Meshes;
  const bool SamePictures = Pinned.Content.Pictures == Content.Pictures;
  // A content change the file does not know of is no drawing fault, but it
  // leaves pins stale: said once here, not at every tick. The canvases
  // depend on the meshes alone and are still compared after a font or table
  // change.
  EXPECT_TRUE(SamePictures) << "the archive's fonts or tables differ from those the digests were made with, so "
                               "the frames are not compared; if that change is meant, write the digests anew "
                               "(see the head of this test)";
  ASSERT_TRUE(SameMeshes) << "the archive's meshes differ from those the digests were made with; if that change "
                             "is meant, write the digests anew (see the head of this test)";
  int Wrong = 0;
  for (const TTickDigest& Want : Pinned.Ticks) {
    const TTickDigest Got = Capture(Show, Want.Tick);
    EXPECT_EQ(Got.Canvases, Want.Canvases) << "3D canvases at tick " << Want.Tick;
    if (SamePictures) {
      EXPECT_EQ(Got.Frame, Want.Frame) << "frame at tick " << Want.Tick;
    }
    const bool Bad = Got.Canvases != Want.Canvases || (SamePictures && Got.Frame != Want.Frame);
    if (Bad && ++Wrong >= kWrongShown) FAIL() << "stopping after " << kWrongShown << " ticks";
  }
}

}  // namespace
