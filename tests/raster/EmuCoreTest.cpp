#include "raster/EmuCore.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

constexpr unsigned D = dfDiffuse, I = dfInvert, IA = dfInvertAlpha, SA = dfSrcAlpha, ISA = dfInvSrcAlpha,
                   SC = dfSrcColor, C = dfCopy, A = dfAdd, NT = dfNoTexture, L = dfLumAlpha;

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
  std::vector<TMemberRule> m;
  auto row = [&](TRow r, unsigned groupSet, unsigned groupClear, bool first) {
    m.push_back({r.Set | groupSet, r.Clear | groupClear | (first ? 0 : C)});
  };
  auto plain = [&](unsigned set, unsigned clear) {
    for (int i = 0; i < 21; ++i) row(kGroup1[i], set, clear, i == 0);
  };
  auto inverted = [&](unsigned set, unsigned clear) {
    row(kGroup1[0], set, clear, true);
    row(kGroup1[1], set, clear, false);
    row({0, A | L}, set, clear, false);
    for (int i = 6; i < 21; ++i) row(kGroup1[i], set, clear, false);
  };
  plain(0, NT | I | D);
  inverted(I, NT | D);
  plain(D, NT | I);
  inverted(I | D, NT);
  for (int i = 0; i < 9; ++i) row(kGroup5[i], NT, 0, i == 0);
  return m;
}

int ExpectedMember(const std::vector<TMemberRule>& Members, unsigned F, int* Matches) {
  int found = -1;
  *Matches = 0;
  for (int k = 0; k < static_cast<int>(Members.size()); ++k)
    if ((F & Members[k].Set) == Members[k].Set && (F & Members[k].Clear) == 0) {
      found = k;
      ++*Matches;
    }
  return found;
}

TEST(SpanSelect, EveryFlagValueGetsItsTableMember) {
  const std::vector<TMemberRule> members = ExpectedMembers();
  ASSERT_EQ(members.size(), std::size_t(kSpanMembers));
  const TSpanTable& spans = ActiveSpans();
  std::set<TRowSpanProc> rows(spans.Row.begin(), spans.Row.end());
  std::set<TMapSpanProc> maps(spans.Map.begin(), spans.Map.end());
  ASSERT_EQ(rows.size(), std::size_t(kSpanMembers));
  ASSERT_EQ(maps.size(), std::size_t(kSpanMembers));
  for (unsigned f = 0; f <= 0xFFFF; ++f) {
    int matches = 0;
    const int k = ExpectedMember(members, f, &matches);
    ASSERT_EQ(matches, 1) << "flags " << f;
    ASSERT_EQ(SelectRowSpan(static_cast<std::uint16_t>(f)), spans.Row[k]) << "flags " << f << " member " << k;
    ASSERT_EQ(SelectMapSpan(static_cast<std::uint16_t>(f)), spans.Map[k]) << "flags " << f << " member " << k;
  }
  EXPECT_EQ(SelectRowSpan(153), spans.Row[39 + 11]);
  EXPECT_EQ(SelectRowSpan(137), spans.Row[39 + 8]);
  EXPECT_EQ(SelectRowSpan(288 | NT | D), spans.Row[82]);
}

// ---- A plain per-pixel reading of the blend rules -----------------------

std::uint32_t Byte(std::uint32_t W, int Index) { return (W >> (8 * Index)) & 0xFF; }

struct TRef {
  unsigned F;
  std::uint32_t Pixel(std::uint32_t T, std::uint32_t Dst, int K, int Count, std::uint32_t CL, std::uint32_t CR) const {
    const bool textured = !(F & NT);
    const int step = 0xFF00 / Count;
    const int t = (((K + 1) * step) % 65536) >> 8;
    std::uint32_t g[4], s[4], d[4];
    for (int c = 0; c < 4; ++c) {
      const int l = static_cast<int>(Byte(CL, c)), r = static_cast<int>(Byte(CR, c));
      g[c] = static_cast<std::uint32_t>((l * 256 + (r - l) * t + 128) >> 8);
      d[c] = Byte(Dst, c);
      s[c] = textured ? Byte(T, c) : g[c];
      if (textured && (F & I)) s[c] = 255 - s[c];
      if (textured && (F & D)) s[c] = (s[c] * g[c]) >> 8;
    }
    if (F & C) return Pack(s);
    if (textured && (F & L)) s[3] = ((3 * s[0]) >> 4) + ((8 * s[1]) >> 4) + ((5 * s[2]) >> 4);
    std::uint32_t a = textured ? s[3] : g[3];
    if (textured && (F & IA)) a = 255 - a;

    std::uint32_t sa[4], dinv[4], ds[4], out[4];
    for (int c = 0; c < 4; ++c) {
      sa[c] = c < 3 ? (s[c] * a) >> 8 : 0;
      dinv[c] = c < 3 ? (d[c] * (255 - a)) >> 8 : 0;
      ds[c] = (d[c] * s[c]) >> 8;
    }
    const bool weighted = (F & ISA) || (textured && (F & (IA | L)));
    const std::uint32_t *x = nullptr, *y = nullptr;
    if (!(F & A)) {
      if (textured && (F & I)) x = (F & L) ? dinv : ds;
      else if (!weighted) x = (F & SC) ? ds : d;
      else x = dinv;
    } else if (F & SA) {
      x = sa;
      y = (F & ISA) ? dinv : d;
    } else {
      x = s;
      y = weighted ? dinv : (F & SC) ? ds : d;
    }
    for (int c = 0; c < 4; ++c) out[c] = std::min<std::uint32_t>(255, x[c] + (y ? y[c] : 0));
    return Pack(out);
  }
  static std::uint32_t Pack(const std::uint32_t* B) { return B[0] | B[1] << 8 | B[2] << 16 | B[3] << 24; }
};

// A few flag values for every member, its free bits chosen at random.
std::vector<std::vector<unsigned>> FlagsByMember(std::mt19937& Rng) {
  const std::vector<TMemberRule> members = ExpectedMembers();
  std::vector<std::vector<unsigned>> all(kSpanMembers);
  for (unsigned f = 0; f < 0x800; ++f) {
    int matches = 0;
    all[ExpectedMember(members, f, &matches)].push_back(f);
  }
  for (auto& v : all) {
    std::shuffle(v.begin(), v.end(), Rng);
    if (v.size() > 3) v.resize(3);
  }
  return all;
}

// The tables of every path built here: the portable one, then SSE2's.
std::vector<const TSpanTable*> Paths() {
#if Q9_SIMD_SSE2
  return {&ScalarSpans, &SimdSpans};
#else
  return {&ScalarSpans};
#endif
}

TEST(SpanMembers, BothVariantsMatchTheScalarRules) {
  for (const TSpanTable* spans : Paths()) {
    SCOPED_TRACE(spans == &ScalarSpans ? "scalar path" : "SSE2 path");
    std::mt19937 rng(20261220);
    const auto flagsByMember = FlagsByMember(rng);
    constexpr int kTexSize = 256;
    std::vector<std::uint32_t> tex(kTexSize * kTexSize);
    for (auto& t : tex) t = static_cast<std::uint32_t>(rng());
    // Bytes near 0 and 255 as well as in between.
    for (int i = 0; i < kTexSize * kTexSize; i += 7) tex[i] = (rng() & 1) ? 0xFFFFFFFFu : 0x00FF00FFu;
    const int counts[] = {1, 2, 3, 4, 7, 13, 160, 161, 255};
    for (int k = 0; k < kSpanMembers; ++k)
      for (unsigned f : flagsByMember[k])
        for (int count : counts)
          for (int trial = 0; trial < 4; ++trial) {
            const TRef ref{f};
            auto cl = static_cast<std::uint32_t>(rng()), cr = static_cast<std::uint32_t>(rng());
            if (trial == 0) cl = 0xFFFFFFFFu;
            if (trial == 1) cr = cl;  // one tint along the span
            // Positions stay inside the texture: start mid-way, step at most +-100 texels per span.
            const std::uint32_t u = (128u << 16) + (rng() & 0xFFFF), v = (100u << 16) + (rng() & 0xFFFF);
            const auto du = static_cast<std::int32_t>((static_cast<int>(rng() % 201) - 100) * 65536 / count +
                                                      static_cast<int>(rng() % 7) - 3);
            const auto dv = static_cast<std::int32_t>((static_cast<int>(rng() % 101) - 50) * 65536 / count);
            std::vector<std::uint32_t> dst(count + 2), rowOut, mapOut, expRow(count + 2), expMap(count + 2);
            for (auto& p : dst) p = static_cast<std::uint32_t>(rng());
            rowOut = mapOut = dst;
            const std::uint32_t* srcRow = tex.data() + (v >> 16) * kTexSize;
            spans->Row[k](rowOut.data() + 1, srcRow, count, u, du, cl, cr);
            spans->Map[k](mapOut.data() + 1, tex.data(), count, u, v, du, dv, kTexSize * 4, cl, cr);
            expRow = expMap = dst;
            for (int p = 0; p < count; ++p) {
              const std::uint32_t uu = u + static_cast<std::uint32_t>(p) * static_cast<std::uint32_t>(du);
              const std::uint32_t vv = v + static_cast<std::uint32_t>(p) * static_cast<std::uint32_t>(dv);
              expRow[p + 1] = ref.Pixel(srcRow[uu >> 16], dst[p + 1], p, count, cl, cr);
              expMap[p + 1] = ref.Pixel(tex[(vv >> 16) * kTexSize + (uu >> 16)], dst[p + 1], p, count, cl, cr);
            }
            ASSERT_EQ(rowOut, expRow) << "row member " << k << " flags " << f << " count " << count;
            ASSERT_EQ(mapOut, expMap) << "map member " << k << " flags " << f << " count " << count;
          }
  }
}

#if Q9_SIMD_SSE2
// Both paths over many random spans of every member: random texels, ends,
// steps, lengths and destinations, the same bits out.
TEST(SpanMembers, BothPathsGiveTheSameBits) {
  std::mt19937 rng(4711);
  const auto next = [&rng] { return static_cast<std::uint32_t>(rng()); };
  constexpr int kTexSize = 64, kMaxCount = 300;
  std::vector<std::uint32_t> tex(kTexSize * kTexSize);
  for (int n = 0; n < 200000; ++n) {
    if (n % 1000 == 0)
      for (auto& t : tex) t = (next() & 3) == 0 ? 0xFFFFFFFFu * (next() & 1) : next();
    const int k = static_cast<int>(next() % kSpanMembers), count = 1 + static_cast<int>(next() % kMaxCount);
    const std::uint32_t cl = next(), cr = (next() & 3) == 0 ? cl : next();
    // From the texture's middle, steps that stay inside it over the span.
    const std::int32_t maxStep = ((kTexSize / 2 - 1) << 16) / count;
    const auto step = [&] { return static_cast<std::int32_t>(next() % std::uint32_t(2 * maxStep + 1)) - maxStep; };
    const std::uint32_t u = (kTexSize / 2 << 16) + (next() & 0xFFFF), v = (kTexSize / 2 << 16) + (next() & 0xFFFF);
    const std::int32_t du = step(), dv = step();
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(count));
    for (auto& p : dst) p = next();
    std::vector<std::uint32_t> rowScalar = dst, rowSimd = dst, mapScalar = dst, mapSimd = dst;
    const std::uint32_t* row = tex.data() + (v >> 16) * kTexSize;
    ScalarSpans.Row[k](rowScalar.data(), row, count, u, du, cl, cr);
    SimdSpans.Row[k](rowSimd.data(), row, count, u, du, cl, cr);
    ScalarSpans.Map[k](mapScalar.data(), tex.data(), count, u, v, du, dv, kTexSize * 4, cl, cr);
    SimdSpans.Map[k](mapSimd.data(), tex.data(), count, u, v, du, dv, kTexSize * 4, cl, cr);
    ASSERT_EQ(rowScalar, rowSimd) << "row member " << k << " count " << count << " span " << n;
    ASSERT_EQ(mapScalar, mapSimd) << "map member " << k << " count " << count << " span " << n;
  }
}
#endif

struct TPixelCase {
  const char* Name;
  unsigned Flags;
  std::uint32_t Texel, Dest, Result;
};

TEST(SpanMembers, BlendExamples) {
  const TPixelCase cases[] = {
      {"blend without tint", SA | ISA | A, 0x80FF0000u, 0xFF0000FFu, 0x007F007Eu},
      {"add saturates alpha too", A, 0x80FF0000u, 0xFF0000FFu, 0xFFFF00FFu},
      {"source colour", SC, 0xFF808080u, 0xFF402010u, 0xFE201008u},
      {"no flags", 0, 0x12345678u, 0x9ABCDEF0u, 0x9ABCDEF0u},
      {"invert alone", I, 0x00FF8001u, 0xFF808080u, 0xFE003F7Fu},
      {"copy ignores luminance", C | L, 0x12345678u, 0x9ABCDEF0u, 0x12345678u},
      {"luminance of blue", A | L, 0xFF0000FFu, 0xFF000000u, 0x2F0000FFu},
  };
  for (const TPixelCase& c : cases) {
    std::uint32_t d = c.Dest;
    SelectRowSpan(static_cast<std::uint16_t>(c.Flags))(&d, &c.Texel, 1, 0, 0, 0, 0);
    EXPECT_EQ(d, c.Result) << c.Name << std::hex << " got " << d;
  }
}

TEST(SpanMembers, UntexturedRampAndFade) {
  std::uint32_t four[4] = {};
  SelectRowSpan(NT | C)(four, nullptr, 4, 0, 0, 0xFF000000u, 0xFFFFFFFFu);
  const std::uint32_t levels[4] = {63, 127, 190, 254};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(four[i], 0xFF000000u | levels[i] * 0x010101u) << i;
  std::uint32_t one = 0;
  SelectMapSpan(NT | C)(&one, nullptr, 1, 0, 0, 0, 0, 0, 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(one, 0xFFFEFEFEu);

  std::uint32_t dst[3] = {0xFFFFFFFFu, 0xFF818385u, 0x00000001u};
  SelectRowSpan(NT | D | SC | 0x100)(dst, nullptr, 3, 0, 0, 0xFF808080u, 0xFF808080u);
  EXPECT_EQ(dst[0], 0xFE7F7F7Fu);
  EXPECT_EQ(dst[1], 0xFE404142u);
  EXPECT_EQ(dst[2], 0x00000000u);
}

TEST(SpanMembers, Addressing) {
  std::uint32_t row[8];
  for (int i = 0; i < 8; ++i) row[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  std::uint32_t out[5] = {};
  SelectRowSpan(C)(out, row, 5, 0x18000, 0x8000, 0, 0);
  const std::uint32_t texels[5] = {1, 2, 2, 3, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], 0xFF000000u | texels[i]) << i;

  // Stepping backwards, then a mapped span moving down a column.
  SelectRowSpan(C)(out, row, 3, 0x70000, -0x20000, 0, 0);
  EXPECT_EQ(out[2], 0xFF000003u);
  std::uint32_t tex[4 * 3];
  for (int i = 0; i < 12; ++i) tex[i] = static_cast<std::uint32_t>(i);
  SelectMapSpan(C)(out, tex, 3, 0x10000, 0, 0x8000, 0x10000, 4 * 4, 0, 0);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 5u);
  EXPECT_EQ(out[2], 10u);
}

}  // namespace
