#include "raster/EmuCore.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

constexpr unsigned D = dfDiffuse, I = dfInvert, IA = dfInvertAlpha, SA = dfSrcAlpha, ISA = dfInvSrcAlpha,
                   SC = dfSrcColor, C = dfCopy, A = dfAdd, NT = dfNoTexture, L = dfLumAlpha;

// A flag value matches when all bits of Set are on and all bits of Clear are off. Bits in neither
// are free: {ISA, A | IA | L} matches with or without SA and SC.
struct TRow {
  unsigned Set, Clear;
};

// Rows of the textured group without inversion; all but the first need dfCopy clear.
const TRow kGroup1[21] = {
    {C, 0},
    {A, SA | ISA | SC | IA | L},
    {0, A | ISA | SC | IA | L},
    {ISA, A | IA | L},
    {SC, A | ISA | IA | L},
    {IA, A | L},
    {L, A | IA},
    {IA | L, A},
    {A | SA, ISA | IA | L},
    {A | ISA, SA | IA | L},
    {A | SC, SA | ISA | IA | L},
    {A | SA | ISA, IA | L},
    {A | SA | IA, ISA | L},
    {A | IA, SA | L},
    {A | SA | ISA | IA, L},
    {A | SA | L, ISA | IA},
    {A | L, SA | IA},
    {A | SA | ISA | L, IA},
    {A | SA | IA | L, ISA},
    {A | IA | L, SA},
    {A | SA | ISA | IA | L, 0},
};

const TRow kGroup5[9] = {
    {C, 0},        {A, SA | ISA | SC}, {0, A | ISA | SC},  {ISA, A},          {SC, A | ISA},
    {A | SA, ISA}, {A | ISA, SA},      {A | SC, SA | ISA}, {A | SA | ISA, 0},
};

struct TMemberRule {
  unsigned Set, Clear;  // including the group's bits
};

// The expected members, written out from the tables above.
std::vector<TMemberRule> ExpectedMembers() {
  std::vector<TMemberRule> M;
  auto Row = [&](TRow R, unsigned GroupSet, unsigned GroupClear, bool First) {
    M.push_back({R.Set | GroupSet, R.Clear | GroupClear | (First ? 0 : C)});
  };
  auto Plain = [&](unsigned Set, unsigned Clear) {
    for (int Index = 0; Index < 21; ++Index) Row(kGroup1[Index], Set, Clear, Index == 0);
  };
  auto Inverted = [&](unsigned Set, unsigned Clear) {
    Row(kGroup1[0], Set, Clear, true);
    Row(kGroup1[1], Set, Clear, false);
    Row({0, A | L}, Set, Clear, false);
    for (int Index = 6; Index < 21; ++Index) Row(kGroup1[Index], Set, Clear, false);
  };
  Plain(0, NT | I | D);
  Inverted(I, NT | D);
  Plain(D, NT | I);
  Inverted(I | D, NT);
  for (int Index = 0; Index < 9; ++Index) Row(kGroup5[Index], NT, 0, Index == 0);
  return M;
}

int ExpectedMember(const std::vector<TMemberRule>& Members, unsigned F, int* Matches) {
  int Found = -1;
  *Matches = 0;
  for (int K = 0; K < static_cast<int>(Members.size()); ++K)
    if ((F & Members[K].Set) == Members[K].Set && (F & Members[K].Clear) == 0) {
      Found = K;
      ++*Matches;
    }
  return Found;
}

TEST(SpanSelect, EveryFlagValueGetsItsTableMember) {
  const std::vector<TMemberRule> Members = ExpectedMembers();
  ASSERT_EQ(Members.size(), std::size_t(kSpanMembers));
  const TSpanTable& Spans = ActiveSpans();
  std::set<TRowSpanProc> Rows(Spans.Row.begin(), Spans.Row.end());
  std::set<TMapSpanProc> Maps(Spans.Map.begin(), Spans.Map.end());
  ASSERT_EQ(Rows.size(), std::size_t(kSpanMembers));
  ASSERT_EQ(Maps.size(), std::size_t(kSpanMembers));
  for (unsigned F = 0; F <= 0xFFFF; ++F) {
    int Matches = 0;
    const int K = ExpectedMember(Members, F, &Matches);
    ASSERT_EQ(Matches, 1) << "flags " << F;
    ASSERT_EQ(SelectRowSpan(static_cast<std::uint16_t>(F)), Spans.Row[K]) << "flags " << F << " member " << K;
    ASSERT_EQ(SelectMapSpan(static_cast<std::uint16_t>(F)), Spans.Map[K]) << "flags " << F << " member " << K;
  }
  EXPECT_EQ(SelectRowSpan(153), Spans.Row[39 + 11]);
  EXPECT_EQ(SelectRowSpan(137), Spans.Row[39 + 8]);
  EXPECT_EQ(SelectRowSpan(288 | NT | D), Spans.Row[82]);
}

// ---- A plain per-pixel reading of the blend rules -----------------------

std::uint32_t Byte(std::uint32_t W, int Index) { return (W >> (8 * Index)) & 0xFF; }

struct TRef {
  unsigned F;
  std::uint32_t Pixel(std::uint32_t T, std::uint32_t Dst, int K, int Count, std::uint32_t CL, std::uint32_t CR) const {
    const bool Textured = !(F & NT);
    const int Step = 0xFF00 / Count;
    const int Frac = (((K + 1) * Step) % 65536) >> 8;
    std::uint32_t G[4], S[4], DestBytes[4];
    for (int Ch = 0; Ch < 4; ++Ch) {
      const int Left = static_cast<int>(Byte(CL, Ch)), Right = static_cast<int>(Byte(CR, Ch));
      G[Ch] = static_cast<std::uint32_t>((Left * 256 + (Right - Left) * Frac + 128) >> 8);
      DestBytes[Ch] = Byte(Dst, Ch);
      S[Ch] = Textured ? Byte(T, Ch) : G[Ch];
      if (Textured && (F & I)) S[Ch] = 255 - S[Ch];
      if (Textured && (F & D)) S[Ch] = (S[Ch] * G[Ch]) >> 8;
    }
    if (F & C) return Pack(S);
    if (Textured && (F & L)) S[3] = ((3 * S[0]) >> 4) + ((8 * S[1]) >> 4) + ((5 * S[2]) >> 4);
    std::uint32_t Alpha = Textured ? S[3] : G[3];
    if (Textured && (F & IA)) Alpha = 255 - Alpha;

    std::uint32_t Sa[4], Dinv[4], Ds[4], Out[4];
    for (int Ch = 0; Ch < 4; ++Ch) {
      Sa[Ch] = Ch < 3 ? (S[Ch] * Alpha) >> 8 : 0;
      Dinv[Ch] = Ch < 3 ? (DestBytes[Ch] * (255 - Alpha)) >> 8 : 0;
      Ds[Ch] = (DestBytes[Ch] * S[Ch]) >> 8;
    }
    const bool Weighted = (F & ISA) || (Textured && (F & (IA | L)));
    const std::uint32_t *X = nullptr, *Y = nullptr;
    if (!(F & A)) {
      if (Textured && (F & I)) X = (F & L) ? Dinv : Ds;
      else if (!Weighted) X = (F & SC) ? Ds : DestBytes;
      else X = Dinv;
    } else if (F & SA) {
      X = Sa;
      Y = (F & ISA) ? Dinv : DestBytes;
    } else {
      X = S;
      Y = Weighted ? Dinv : (F & SC) ? Ds : DestBytes;
    }
    for (int Ch = 0; Ch < 4; ++Ch) Out[Ch] = std::min<std::uint32_t>(255, X[Ch] + (Y ? Y[Ch] : 0));
    return Pack(Out);
  }
  static std::uint32_t Pack(const std::uint32_t* B) { return B[0] | B[1] << 8 | B[2] << 16 | B[3] << 24; }
};

// A few flag values for every member, its free bits chosen at random.
std::vector<std::vector<unsigned>> FlagsByMember(std::mt19937& Rng) {
  const std::vector<TMemberRule> Members = ExpectedMembers();
  std::vector<std::vector<unsigned>> All(kSpanMembers);
  for (unsigned F = 0; F < 0x800; ++F) {
    int Matches = 0;
    All[ExpectedMember(Members, F, &Matches)].push_back(F);
  }
  for (auto& V : All) {
    std::shuffle(V.begin(), V.end(), Rng);
    if (V.size() > 3) V.resize(3);
  }
  return All;
}

// The tables of every path built here: the portable one, then SSE2's.
std::vector<const TSpanTable*> Paths() {
#if Q9_SIMD_SSE2
  // SimdSpans may be named only under this condition, which also guards the direct comparison of
  // the two paths.
  return {&ScalarSpans, &SimdSpans};
#else
  return {&ScalarSpans};
#endif
}

TEST(SpanMembers, BothVariantsMatchTheScalarRules) {
  for (const TSpanTable* Spans : Paths()) {
    SCOPED_TRACE(Spans == &ScalarSpans ? "scalar path" : "SSE2 path");
    std::mt19937 Rng(20261220);
    const auto MemberFlags = FlagsByMember(Rng);
    constexpr int kTexSize = 256;
    std::vector<std::uint32_t> Tex(kTexSize * kTexSize);
    for (auto& T : Tex) T = static_cast<std::uint32_t>(Rng());
    // Bytes near 0 and 255 as well as in between.
    for (int Index = 0; Index < kTexSize * kTexSize; Index += 7) Tex[Index] = (Rng() & 1) ? 0xFFFFFFFFu : 0x00FF00FFu;
    const int Counts[] = {1, 2, 3, 4, 7, 13, 160, 161, 255};
    for (int K = 0; K < kSpanMembers; ++K)
      for (unsigned F : MemberFlags[K])
        for (int Count : Counts)
          for (int Trial = 0; Trial < 4; ++Trial) {
            const TRef Ref{F};
            auto Cl = static_cast<std::uint32_t>(Rng()), Cr = static_cast<std::uint32_t>(Rng());
            if (Trial == 0) Cl = 0xFFFFFFFFu;
            if (Trial == 1) Cr = Cl;  // one tint along the span
            // Positions stay inside the texture: start mid-way, step at most +-100 texels per span.
            const std::uint32_t U = (128u << 16) + (Rng() & 0xFFFF), V = (100u << 16) + (Rng() & 0xFFFF);
            const auto Du = static_cast<std::int32_t>((static_cast<int>(Rng() % 201) - 100) * 65536 / Count +
                                                      static_cast<int>(Rng() % 7) - 3);
            const auto Dv = static_cast<std::int32_t>((static_cast<int>(Rng() % 101) - 50) * 65536 / Count);
            std::vector<std::uint32_t> Dst(Count + 2), RowOut, MapOut, ExpRow(Count + 2), ExpMap(Count + 2);
            for (auto& P : Dst) P = static_cast<std::uint32_t>(Rng());
            RowOut = MapOut = Dst;
            const std::uint32_t* SrcRow = Tex.data() + (V >> 16) * kTexSize;
            Spans->Row[K](RowOut.data() + 1, SrcRow, Count, U, Du, Cl, Cr);
            Spans->Map[K](MapOut.data() + 1, Tex.data(), Count, U, V, Du, Dv, kTexSize * 4, Cl, Cr);
            ExpRow = ExpMap = Dst;
            for (int P = 0; P < Count; ++P) {
              const std::uint32_t Uu = U + static_cast<std::uint32_t>(P) * static_cast<std::uint32_t>(Du);
              const std::uint32_t Vv = V + static_cast<std::uint32_t>(P) * static_cast<std::uint32_t>(Dv);
              ExpRow[P + 1] = Ref.Pixel(SrcRow[Uu >> 16], Dst[P + 1], P, Count, Cl, Cr);
              ExpMap[P + 1] = Ref.Pixel(Tex[(Vv >> 16) * kTexSize + (Uu >> 16)], Dst[P + 1], P, Count, Cl, Cr);
            }
            ASSERT_EQ(RowOut, ExpRow) << "row member " << K << " flags " << F << " count " << Count;
            ASSERT_EQ(MapOut, ExpMap) << "map member " << K << " flags " << F << " count " << Count;
          }
  }
}

#if Q9_SIMD_SSE2
// Both paths over many random spans of every member: random texels, ends,
// steps, lengths and destinations, the same bits out.
TEST(SpanMembers, BothPathsGiveTheSameBits) {
  std::mt19937 Rng(4711);
  const auto Next = [&Rng] { return static_cast<std::uint32_t>(Rng()); };
  constexpr int kTexSize = 64, kMaxCount = 300;
  std::vector<std::uint32_t> Tex(kTexSize * kTexSize);
  for (int N = 0; N < 200000; ++N) {
    if (N % 1000 == 0)
      for (auto& T : Tex) T = (Next() & 3) == 0 ? 0xFFFFFFFFu * (Next() & 1) : Next();
    const int K = static_cast<int>(Next() % kSpanMembers), Count = 1 + static_cast<int>(Next() % kMaxCount);
    const std::uint32_t Cl = Next(), Cr = (Next() & 3) == 0 ? Cl : Next();
    // From the texture's middle, steps that stay inside it over the span.
    const std::int32_t MaxStep = ((kTexSize / 2 - 1) << 16) / Count;
    const auto Step = [&] { return static_cast<std::int32_t>(Next() % std::uint32_t(2 * MaxStep + 1)) - MaxStep; };
    const std::uint32_t U = (kTexSize / 2 << 16) + (Next() & 0xFFFF), V = (kTexSize / 2 << 16) + (Next() & 0xFFFF);
    const std::int32_t Du = Step(), Dv = Step();
    std::vector<std::uint32_t> Dst(static_cast<std::size_t>(Count));
    for (auto& P : Dst) P = Next();
    std::vector<std::uint32_t> RowScalar = Dst, RowSimd = Dst, MapScalar = Dst, MapSimd = Dst;
    const std::uint32_t* Row = Tex.data() + (V >> 16) * kTexSize;
    ScalarSpans.Row[K](RowScalar.data(), Row, Count, U, Du, Cl, Cr);
    SimdSpans.Row[K](RowSimd.data(), Row, Count, U, Du, Cl, Cr);
    ScalarSpans.Map[K](MapScalar.data(), Tex.data(), Count, U, V, Du, Dv, kTexSize * 4, Cl, Cr);
    SimdSpans.Map[K](MapSimd.data(), Tex.data(), Count, U, V, Du, Dv, kTexSize * 4, Cl, Cr);
    ASSERT_EQ(RowScalar, RowSimd) << "row member " << K << " count " << Count << " span " << N;
    ASSERT_EQ(MapScalar, MapSimd) << "map member " << K << " count " << Count << " span " << N;
  }
}
#endif

// Colours are 0xAARRGGBB. Result follows from the truncating arithmetic: in the first case alpha
// 0x80 gives red 255 * 128 >> 8 = 0x7F and leaves blue 255 * 127 >> 8 = 0x7E.
struct TPixelCase {
  const char* Name;
  unsigned Flags;
  std::uint32_t Texel, Dest, Result;
};

TEST(SpanMembers, BlendExamples) {
  const TPixelCase Cases[] = {
      {"blend without tint", SA | ISA | A, 0x80FF0000u, 0xFF0000FFu, 0x007F007Eu},
      {"add saturates alpha too", A, 0x80FF0000u, 0xFF0000FFu, 0xFFFF00FFu},
      {"source colour", SC, 0xFF808080u, 0xFF402010u, 0xFE201008u},
      {"no flags", 0, 0x12345678u, 0x9ABCDEF0u, 0x9ABCDEF0u},
      {"invert alone", I, 0x00FF8001u, 0xFF808080u, 0xFE003F7Fu},
      {"copy ignores luminance", C | L, 0x12345678u, 0x9ABCDEF0u, 0x12345678u},
      {"luminance of blue", A | L, 0xFF0000FFu, 0xFF000000u, 0x2F0000FFu},
  };
  for (const TPixelCase& Case : Cases) {
    std::uint32_t Out = Case.Dest;
    SelectRowSpan(static_cast<std::uint16_t>(Case.Flags))(&Out, &Case.Texel, 1, 0, 0, 0, 0);
    EXPECT_EQ(Out, Case.Result) << Case.Name << std::hex << " got " << Out;
  }
}

TEST(SpanMembers, UntexturedRampAndFade) {
  std::uint32_t Four[4] = {};
  SelectRowSpan(NT | C)(Four, nullptr, 4, 0, 0, 0xFF000000u, 0xFFFFFFFFu);
  const std::uint32_t Levels[4] = {63, 127, 190, 254};
  for (int Index = 0; Index < 4; ++Index) EXPECT_EQ(Four[Index], 0xFF000000u | Levels[Index] * 0x010101u) << Index;
  std::uint32_t One = 0;
  SelectMapSpan(NT | C)(&One, nullptr, 1, 0, 0, 0, 0, 0, 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(One, 0xFFFEFEFEu);

  std::uint32_t Dst[3] = {0xFFFFFFFFu, 0xFF818385u, 0x00000001u};
  SelectRowSpan(NT | D | SC | 0x100)(Dst, nullptr, 3, 0, 0, 0xFF808080u, 0xFF808080u);
  EXPECT_EQ(Dst[0], 0xFE7F7F7Fu);
  EXPECT_EQ(Dst[1], 0xFE404142u);
  EXPECT_EQ(Dst[2], 0x00000000u);
}

TEST(SpanMembers, Addressing) {
  std::uint32_t Row[8];
  for (int Index = 0; Index < 8; ++Index) Row[Index] = 0xFF000000u | static_cast<std::uint32_t>(Index);
  std::uint32_t Out[5] = {};
  SelectRowSpan(C)(Out, Row, 5, 0x18000, 0x8000, 0, 0);
  const std::uint32_t Texels[5] = {1, 2, 2, 3, 3};
  for (int Index = 0; Index < 5; ++Index) EXPECT_EQ(Out[Index], 0xFF000000u | Texels[Index]) << Index;

  // Stepping backwards, then a mapped span moving down a column.
  SelectRowSpan(C)(Out, Row, 3, 0x70000, -0x20000, 0, 0);
  EXPECT_EQ(Out[2], 0xFF000003u);
  std::uint32_t Tex[4 * 3];
  for (int Index = 0; Index < 12; ++Index) Tex[Index] = static_cast<std::uint32_t>(Index);
  SelectMapSpan(C)(Out, Tex, 3, 0x10000, 0, 0x8000, 0x10000, 4 * 4, 0, 0);
  EXPECT_EQ(Out[0], 1u);
  EXPECT_EQ(Out[1], 5u);
  EXPECT_EQ(Out[2], 10u);
}

}  // namespace
