#include "music/Instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace {

using TWave = std::vector<float>;

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr int kRate = 44100;
constexpr int kHalfRate = kRate / 2;
constexpr int kQuarterRate = kRate / 4;
constexpr double kPeak = 29000.0;  // every sample peaks here; levels are set by volumes
constexpr int kCycleTable = 4096;  // frames of one tabulated wave cycle
constexpr double kFadeIn = 0.001;  // seconds: starts from zero without a click
constexpr double kDcCutHz = 12.0;

// Deterministic white noise (xorshift32) for the noise instruments.
class TNoise {
public:
  // The seed must not be zero: xorshift maps zero to zero, and Next would then return -1 forever.
  explicit TNoise(std::uint32_t Seed) : FState(Seed) {}
  double Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    // The state is never zero, so dividing by 2^31 and subtracting 1 gives values strictly between
    // -1 and 1.
    return FState / 2147483648.0 - 1.0;
  }

private:
  std::uint32_t FState;
};

// Topology-preserving state-variable filter; the cutoff may move per frame.
class TSvf {
public:
  TSvf(double Q) : FK(1.0 / Q) {}
  struct TOut {
    double Low, Band, High;
  };
  TOut Step(double In, double CutoffHz, double Rate) {
    const double G = std::tan(std::numbers::pi * std::min(CutoffHz, Rate * 0.45) / Rate);
    const double A1 = 1.0 / (1.0 + G * (G + FK)), A2 = G * A1, A3 = G * A2;
    const double V3 = In - FIc2;
    const double V1 = A1 * FIc1 + A2 * V3;
    const double V2 = FIc2 + A2 * FIc1 + A3 * V3;
    FIc1 = 2.0 * V1 - FIc1;
    FIc2 = 2.0 * V2 - FIc2;
    return {V2, V1, In - FK * V1 - V2};
  }

private:
  double FK;
  // Integrator memories; they start at rest, so a fresh filter adds no thump of its own.
  double FIc1 = 0.0, FIc2 = 0.0;
};

// One cycle from harmonic amplitudes (sine phase); no DC term, so any whole
// number of cycles averages to zero.
TWave CycleTable(int Harmonics, const std::function<double(int)>& Amplitude) {
  TWave T(kCycleTable);
  for (int H = 1; H <= Harmonics; ++H) {
    const double A = Amplitude(H);
    for (int I = 0; I < kCycleTable; ++I)
      T[static_cast<std::size_t>(I)] += static_cast<float>(A * std::sin(kTau * H * I / kCycleTable));
  }
  return T;
}

// Phase counts cycles, not radians, and may be any size or sign. A phase of 1.25 keeps 0.25, which
// is position 1024 of the 4096 in the table; between two entries the value is interpolated.
double ReadCycle(const TWave& T, double Phase) {
  const double P = (Phase - std::floor(Phase)) * kCycleTable;
  const int I = static_cast<int>(P);
  const double F = P - I;
  // The first modulo matters too: a tiny negative phase can round to a full 1.0 and give index
  // 4096. The second joins the last entry to the first.
  const float A = T[static_cast<std::size_t>(I % kCycleTable)], B = T[static_cast<std::size_t>((I + 1) % kCycleTable)];
  return A + (B - A) * F;
}

// Saw harmonics, softened above Corner (relative to the tone) by a gentle slope.
std::function<double(int)> Saw(double ToneHz, double CornerHz) {
  return [=](int H) { return 1.0 / H / std::sqrt(1.0 + std::pow(H * ToneHz / CornerHz, 2.0)); };
}

// Keeps the fundamental even when the limit lies below the tone. For 262 Hz and a limit of 9000
// the quotient is 34.35, so 34 harmonics.
int HarmonicsBelow(double ToneHz, double LimitHz) { return std::max(1, static_cast<int>(LimitHz / ToneHz)); }

int Frames(double Seconds, int Rate) { return static_cast<int>(std::lround(Seconds * Rate)); }

// Rounds off the loudest peaks of noisy hits (tanh of the wave scaled by
// Drive against its peak), so they mix louder for the same headroom.
void SoftClip(TWave& W, double Drive) {
  // With Drive 1.8 the peak becomes tanh(1.8) = 0.947 and a value at half the peak becomes
  // tanh(0.9) = 0.716, so the quieter one rises from 50% to 76% of the peak. A silent buffer is
  // left alone, which avoids dividing by zero.
  float Max = 0.0f;
  for (float V : W) Max = std::max(Max, std::fabs(V));
  if (Max > 0.0f)
    for (float& V : W) V = static_cast<float>(std::tanh(Drive * V / Max));
}

// Removes DC from one-shots, fades both ends, scales to the common peak.
TItSample Finish(const char* Name, TWave W, int Rate, double ToneHz, bool OneShot, double FadeOut) {
  if (OneShot) {
    const double A = 1.0 / (1.0 + kTau * kDcCutHz / Rate);
    double PrevIn = 0.0, PrevOut = 0.0;
    for (float& V : W) {
      const double Out = A * (PrevOut + V - PrevIn);
      PrevIn = V;
      V = static_cast<float>(PrevOut = Out);
    }
    // A decaying hit is too short for the blocker to settle: take out its mean too.
    double Mean = 0.0;
    for (float V : W) Mean += V;
    Mean /= static_cast<double>(W.size());
    for (float& V : W) V -= static_cast<float>(Mean);
    const int Tail = std::min(static_cast<int>(W.size()), Frames(FadeOut, Rate));
    for (int I = 0; I < Tail; ++I) {
      const double G = 0.5 - 0.5 * std::cos(std::numbers::pi * I / Tail);
      W[W.size() - 1 - static_cast<std::size_t>(I)] *= static_cast<float>(G);
    }
  }
  const int Head = Frames(kFadeIn, Rate);
  for (int I = 0; I < Head && I < static_cast<int>(W.size()); ++I)
    W[static_cast<std::size_t>(I)] *= static_cast<float>(I) / static_cast<float>(Head);
  double Max = 0.0;
  for (float V : W) Max = std::max(Max, static_cast<double>(std::fabs(V)));
  TItSample S;
  S.Name = Name;
  const double Gain = Max > 0.0 ? kPeak / Max : 0.0;
  for (float V : W) S.Pcm.push_back(static_cast<std::int16_t>(std::lround(V * Gain)));
  S.C5Speed = static_cast<std::uint32_t>(std::lround(ToneHz > 0.0 ? Rate * kMiddleCHz / ToneHz : Rate));
  return S;
}

// Begin is the first looped frame and End is one past the last, so End may equal the sample's
// length.
void SetLoop(TItSample& S, int Begin, int End) {
  S.Loop = true;
  S.LoopBegin = static_cast<std::uint32_t>(Begin);
  S.LoopEnd = static_cast<std::uint32_t>(End);
}

// An S-curve with level ends. The clamp lets callers run past the range: the result simply stays
// at 0 or 1.
double Smooth(double X) {
  X = std::clamp(X, 0.0, 1.0);
  return X * X * (3.0 - 2.0 * X);
}

TItSample Kick() {
  const int N = Frames(0.42, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x1234567);
  TSvf Click(0.8);
  double Phase = 0.0;
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    // The pitch drops from 164 Hz towards 44 Hz. Phase is summed frame by frame because
    // multiplying a changing frequency by the time would bend the pitch wrongly.
    Phase += (44.0 + 120.0 * std::exp(-T / 0.028)) / kRate;
    const double Body = std::sin(kTau * Phase) * std::exp(-T / 0.22);
    // A noise click around 3500 Hz that is gone within a few milliseconds and marks the attack.
    const double Snap = Click.Step(Noise.Next(), 3500.0, kRate).Band * std::exp(-T / 0.004);
    W[static_cast<std::size_t>(I)] = static_cast<float>(std::tanh(1.4 * Body) + 0.6 * Snap);
  }
  SoftClip(W, 1.8);
  return Finish("kick", W, kRate, 0.0, true, 0.05);
}

TItSample Snare() {
  const int N = Frames(0.32, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x2345671);
  TSvf Band(0.7), High(0.7);
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    const double Tone = (std::sin(kTau * 185.0 * T) + 0.5 * std::sin(kTau * 330.0 * T)) * std::exp(-T / 0.05);
    const double X = Noise.Next();
    const double Hiss =
        (0.7 * Band.Step(X, 3200.0, kRate).Band + 0.5 * High.Step(X, 6000.0, kRate).High) * std::exp(-T / 0.09);
    W[static_cast<std::size_t>(I)] = static_cast<float>(0.7 * Tone + Hiss);
  }
  SoftClip(W, 2.5);
  return Finish("snare", W, kRate, 0.0, true, 0.05);
}

TItSample Hat(const char* Name, double Seconds, double Decay, std::uint32_t Seed) {
  const int N = Frames(Seconds, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(Seed);
  TSvf High(0.7), Ring(3.0);
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    const double X = High.Step(Noise.Next(), 7500.0, kRate).High;
    W[static_cast<std::size_t>(I)] =
        static_cast<float>((X + 0.6 * Ring.Step(X, 10500.0, kRate).Band) * std::exp(-T / Decay));
  }
  SoftClip(W, 2.0);
  return Finish(Name, W, kRate, 0.0, true, Seconds * 0.3);
}

TItSample Clap() {
  const int N = Frames(0.36, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x3456712);
  TSvf Band(1.4);
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    // Three quick bursts, then the room's tail.
    double Env = 0.0;
    // The envelopes are combined by maximum, not by sum, so the level never exceeds 1. When the
    // second burst starts at 11 ms the first is down to exp(-2.2), about 0.11, which leaves an
    // audible gap between them.
    for (double Start : {0.0, 0.011, 0.022})
      if (T >= Start) Env = std::max(Env, std::exp(-(T - Start) / 0.005));
    if (T >= 0.03) Env = std::max(Env, 0.8 * std::exp(-(T - 0.03) / 0.07));
    W[static_cast<std::size_t>(I)] = static_cast<float>(Band.Step(Noise.Next(), 1250.0, kRate).Band * Env);
  }
  SoftClip(W, 2.5);
  return Finish("clap", W, kRate, 0.0, true, 0.05);
}

// Inharmonic FM: metal struck by metal.
TItSample Clank() {
  const int N = Frames(0.6, kRate);
  TWave W(static_cast<std::size_t>(N));
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    // The modulation depth falls from 3.6 to 0.6, so the strike starts bright and settles towards
    // a purer tone. The ratios 1.414 and 2.76 are not whole numbers, which puts the partials off
    // the harmonic series.
    const double Index = 0.6 + 3.0 * std::exp(-T / 0.06);
    const double Mod = std::sin(kTau * kMiddleCHz * 1.414 * T);
    const double A = std::sin(kTau * kMiddleCHz * T + Index * Mod);
    const double B = std::sin(kTau * kMiddleCHz * 2.76 * T + 0.5 * Index * Mod);
    W[static_cast<std::size_t>(I)] = static_cast<float>((A + 0.45 * B) * std::exp(-T / 0.13));
  }
  return Finish("clank", W, kRate, kMiddleCHz, true, 0.1);
}

// A short tabulated cycle looped over whole cycles after a ramp from zero.
TItSample SubBass() {
  constexpr int kCycle = 512, kCycles = 8, kRamp = 64;
  const double Tone = static_cast<double>(kRate) / kCycle;
  const TWave T = CycleTable(3, [](int H) { return H == 1 ? 1.0 : H == 2 ? 0.22 : 0.08; });
  TWave W(kCycle * kCycles);
  for (int I = 0; I < kCycle * kCycles; ++I)
    W[static_cast<std::size_t>(I)] = static_cast<float>(ReadCycle(T, static_cast<double>(I) / kCycle) *
                                                        std::min(1.0, static_cast<double>(I) / kRamp));
  TItSample S = Finish("sub bass", W, kRate, Tone, false, 0.0);
  SetLoop(S, kCycle, kCycle * kCycles);
  return S;
}

// A band-limited saw through a resonant low-pass whose cutoff falls per note.
TItSample Acid(const char* Name, double FromHz, double ToHz, double Fall, double Q) {
  constexpr double kTone = kRate / 512.0;
  const int N = Frames(0.34, kRate);
  const TWave T = CycleTable(HarmonicsBelow(kTone, 11000.0), Saw(kTone, 1e9));
  TWave W(static_cast<std::size_t>(N));
  TSvf Filter(Q);
  for (int I = 0; I < N; ++I) {
    const double Tm = static_cast<double>(I) / kRate;
    const double Cut = ToHz + (FromHz - ToHz) * std::exp(-Tm / Fall);
    const double X = ReadCycle(T, kTone * Tm);
    W[static_cast<std::size_t>(I)] =
        static_cast<float>(std::tanh(1.5 * Filter.Step(X, Cut, kRate).Low) * std::exp(-Tm / 0.3));
  }
  return Finish(Name, W, kRate, kTone, true, 0.06);
}

// Detuned voices, each a whole number of cycles in the loop, so the loop is
// seamless. Offsets are in cycles per loop around Cycles.
struct TVoice {
  int Offset;
  double Level, Phase;
};

// Each voice runs Cycles + Offset whole cycles in LoopFrames, and the modulo restarts the pattern
// there, so any two frames LoopFrames apart are equal. A loop of that length is therefore seamless
// wherever it begins. The parameter Frames hides the function of that name in here.
TWave Ensemble(const TWave& Table, int Frames, int LoopFrames, int Cycles, const std::vector<TVoice>& Voices) {
  TWave W(static_cast<std::size_t>(Frames));
  for (const TVoice& V : Voices)
    for (int I = 0; I < Frames; ++I)
      W[static_cast<std::size_t>(I)] += static_cast<float>(
          V.Level * ReadCycle(Table, static_cast<double>(Cycles + V.Offset) * (I % LoopFrames) / LoopFrames + V.Phase));
  return W;
}

TItSample Pad() {
  constexpr int kRatePad = kHalfRate;
  constexpr int kLoop = 2 * kRatePad, kCycles = 524, kBegin = kRatePad / 2;
  const double Tone = static_cast<double>(kCycles) * kRatePad / kLoop;
  const TWave T = CycleTable(HarmonicsBelow(Tone, 9000.0), Saw(Tone, 1600.0));
  TWave W = Ensemble(
      T, kBegin + kLoop, kLoop, kCycles,
      {{-3, 0.55, 0.11}, {-1, 0.85, 0.57}, {0, 1.0, 0.0}, {1, 0.85, 0.31}, {3, 0.55, 0.83}, {-kCycles / 2, 0.6, 0.25}});
  const int Attack = Frames(0.35, kRatePad);
  for (int I = 0; I < Attack; ++I)
    W[static_cast<std::size_t>(I)] *= static_cast<float>(Smooth(static_cast<double>(I) / Attack));
  TItSample S = Finish("pad", W, kRatePad, Tone, false, 0.0);
  SetLoop(S, kBegin, kBegin + kLoop);
  return S;
}

TItSample Lead() {
  // A quarter-second loop with 65 cycles gives 260 Hz, and the outer voices lie 4 Hz to either
  // side.
  constexpr int kLoop = kQuarterRate, kCycles = 65, kBegin = kRate * 3 / 10;
  const double Tone = static_cast<double>(kCycles) * kRate / kLoop;
  const TWave SawT = CycleTable(HarmonicsBelow(Tone, 10000.0), Saw(Tone, 4000.0));
  // Odd harmonics at 1/H make a square wave.
  const TWave Square = CycleTable(HarmonicsBelow(Tone, 10000.0), [](int H) { return H % 2 ? 1.0 / H : 0.0; });
  TWave W = Ensemble(SawT, kBegin + kLoop, kLoop, kCycles, {{-1, 0.5, 0.2}, {0, 1.0, 0.0}, {1, 0.5, 0.7}});
  const TWave P = Ensemble(Square, kBegin + kLoop, kLoop, kCycles, {{0, 0.35, 0.0}});
  const int Decay = Frames(0.15, kRate);
  for (std::size_t I = 0; I < W.size(); ++I) {
    // Falls from 1 to 0.75 in 0.15 s and then stays there, since Smooth clamps. The loop begins at
    // 0.3 s, where the level is already constant.
    const double E = 0.75 + 0.25 * (1.0 - Smooth(static_cast<double>(I) / Decay));
    W[I] = static_cast<float>((W[I] + P[I]) * E);
  }
  TItSample S = Finish("lead", W, kRate, Tone, false, 0.0);
  SetLoop(S, kBegin, kBegin + kLoop);
  return S;
}

TItSample Stab() {
  constexpr double kTone = 262.5;
  const int N = Frames(0.8, kRate);
  const TWave T = CycleTable(HarmonicsBelow(kTone, 12000.0), Saw(kTone, 1e9));
  TWave W(static_cast<std::size_t>(N));
  TSvf Filter(1.2);
  for (int I = 0; I < N; ++I) {
    const double Tm = static_cast<double>(I) / kRate;
    double X = 0.0;
    // This sample is not looped, so the detuned voices need not fit whole cycles. Adding Detune *
    // 7.0 to the phase gives them different starting points, such as 0.958 and 0.049 of a cycle
    // for the outermost two.
    for (const auto& [Detune, Level] : {std::pair{0.994, 0.6}, {0.998, 0.9}, {1.0, 1.0}, {1.003, 0.9}, {1.007, 0.6}})
      X += Level * ReadCycle(T, kTone * Detune * Tm + Detune * 7.0);
    const double Cut = 900.0 + 6000.0 * std::exp(-Tm / 0.12);
    W[static_cast<std::size_t>(I)] = static_cast<float>(Filter.Step(X, Cut, kRate).Low * std::exp(-Tm / 0.28));
  }
  return Finish("stab", W, kRate, kTone, true, 0.15);
}

// Karplus-Strong: a softened noise burst circulating in a damped delay line.
TItSample Pluck() {
  constexpr int kDelay = 168;
  const double Tone = static_cast<double>(kRate) / (kDelay + 0.5);  // the averaging adds half a frame
  const int N = Frames(1.3, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x4567123);
  double Lp = 0.0, Mean = 0.0;
  std::vector<double> Burst(kDelay);
  for (double& B : Burst) B = Lp += 0.45 * (Noise.Next() - Lp);
  for (double B : Burst) Mean += B / kDelay;
  for (int I = 0; I < N; ++I) {
    const std::size_t U = static_cast<std::size_t>(I);
    W[U] = static_cast<float>(I < kDelay ? Burst[U] - Mean
                                         : 0.996 * 0.5 * (W[U - kDelay] + W[U - kDelay - (I > kDelay ? 1 : 0)]));
  }
  return Finish("pluck", W, kRate, Tone, true, 0.3);
}

TItSample Wind() {
  constexpr int kRateWind = kQuarterRate;
  const int N = Frames(6.0, kRateWind);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x5671234);
  TSvf Band(1.3);
  const double Length = static_cast<double>(N) / kRateWind;
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRateWind;
    // Two slow sines of unrelated periods move the band between 80 and 960 Hz at most, so the
    // cutoff stays positive and the gusts do not repeat regularly.
    const double Cut = 520.0 + 320.0 * std::sin(kTau * T / 3.1) + 120.0 * std::sin(kTau * T / 0.77);
    // Swells over the first 1.6 s and dies away over the last 2.2 s.
    const double Env = Smooth(T / 1.6) * Smooth((Length - T) / 2.2);
    W[static_cast<std::size_t>(I)] = static_cast<float>(Band.Step(Noise.Next(), Cut, kRateWind).Band * Env);
  }
  return Finish("wind", W, kRateWind, 0.0, true, 0.05);
}

// 32 rows long at C-5, 16 an octave higher: it ends on the downbeat it leads to.
TItSample Riser() {
  constexpr int kRateRiser = kHalfRate;
  const double Length = 2.56;
  const int N = Frames(Length, kRateRiser);
  // The table is limited for 520 Hz, the top of the glide: its 17 harmonics reach 8840 Hz there,
  // still below half of the 22050 rate.
  const TWave T = CycleTable(HarmonicsBelow(520.0, 9000.0), Saw(520.0, 3000.0));
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x6712345);
  TSvf Band(2.0);
  double Phase = 0.0;
  for (int I = 0; I < N; ++I) {
    const double Tm = static_cast<double>(I) / kRateRiser, X = Tm / Length;
    // X runs from 0 to just under 1, so the tone climbs two octaves, from 130 to 520 Hz, and the
    // noise band below goes from 300 to 6000 Hz. Both rise by equal ratios in equal times.
    Phase += 130.0 * std::pow(4.0, X) / kRateRiser;
    const double Hiss = Band.Step(Noise.Next(), 300.0 * std::pow(20.0, X), kRateRiser).Band;
    W[static_cast<std::size_t>(I)] = static_cast<float>((Hiss + 0.25 * ReadCycle(T, Phase)) * std::pow(X, 1.6));
  }
  return Finish("riser", W, kRateRiser, 0.0, true, 0.03);
}

TItSample Sweep() {
  constexpr int kRateSweep = kHalfRate;
  const int N = Frames(1.6, kRateSweep);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x7123456);
  TSvf Band(1.6);
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRateSweep;
    const double Cut = 200.0 + 7000.0 * std::exp(-T / 0.35);
    W[static_cast<std::size_t>(I)] =
        static_cast<float>(Band.Step(Noise.Next(), Cut, kRateSweep).Band * Smooth(T / 0.02) * std::exp(-T / 0.45));
  }
  return Finish("sweep", W, kRateSweep, 0.0, true, 0.2);
}

TItSample Impact() {
  const int N = Frames(1.8, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x1237654);
  TSvf High(0.7);
  double Phase = 0.0;
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    Phase += (38.0 + 45.0 * std::exp(-T / 0.08)) / kRate;
    const double Boom = std::sin(kTau * Phase) * std::exp(-T / 0.55);
    const double Hiss =
        High.Step(Noise.Next(), 1800.0, kRate).High * (0.45 * std::exp(-T / 0.3) + 0.4 * std::exp(-T / 0.01));
    W[static_cast<std::size_t>(I)] = static_cast<float>(Boom + Hiss);
  }
  SoftClip(W, 1.6);
  return Finish("impact", W, kRate, 0.0, true, 0.3);
}

TItSample Crash() {
  const int N = Frames(1.8, kRate);
  TWave W(static_cast<std::size_t>(N));
  TNoise Noise(0x2347651);
  TSvf High(0.7), Ring(2.5);
  for (int I = 0; I < N; ++I) {
    const double T = static_cast<double>(I) / kRate;
    const double X = High.Step(Noise.Next(), 4200.0, kRate).High;
    const double Y = X + 0.5 * Ring.Step(X, 7800.0, kRate).Band;
    // The two decays add up to 1 at the start: a short splash over a long shimmer.
    W[static_cast<std::size_t>(I)] = static_cast<float>(Y * (0.7 * std::exp(-T / 0.55) + 0.3 * std::exp(-T / 0.05)));
  }
  SoftClip(W, 2.0);
  return Finish("crash", W, kRate, 0.0, true, 0.35);
}

}  // namespace

std::vector<TItSample> SynthesiseInstruments() {
  std::vector<TItSample> S = {
      Kick(),
      Snare(),
      Hat("closed hat", 0.08, 0.016, 0x3217654),
      Hat("open hat", 0.45, 0.13, 0x4327651),
      Clap(),
      Clank(),
      SubBass(),
      Acid("acid soft", 700.0, 160.0, 0.07, 3.0),
      Acid("acid mid", 1900.0, 240.0, 0.09, 5.0),
      Acid("acid hard", 4800.0, 380.0, 0.12, 7.0),
      Pad(),
      Lead(),
      Stab(),
      Pluck(),
      Wind(),
      Riser(),
      Sweep(),
      Impact(),
      Crash(),
  };
  return S;
}
