#include "music/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr double kBlockSeconds = 0.4;    // gating block, stepped by a quarter
constexpr double kAbsoluteGate = -70.0;  // LUFS
constexpr double kRelativeGate = -10.0;  // LU below the absolutely gated mean
constexpr double kLoudnessOffset = -0.691;
constexpr double kSilenceWindow = 0.05;
constexpr std::size_t kSpectrumFrames = 4096;  // a power of two: about 93 ms, 10.8 Hz bins at 44.1 kHz

// A second-order filter section, its coefficients already divided by a0. Z1 and Z2 carry the
// history from sample to sample, so an instance serves one channel and must see the samples in
// order.
struct TBiquad {
  double B0, B1, B2, A1, A2;
  double Z1 = 0.0, Z2 = 0.0;
  double Step(double X) {
    const double Y = B0 * X + Z1;
    Z1 = B1 * X - A1 * Y + Z2;
    Z2 = B2 * X - A2 * Y;
    return Y;
  }
};

// The K-weighting pair (a high shelf for the head, then a high-pass),
// derived from its analogue prototype for any rate.
std::vector<TBiquad> KWeighting(int Rate) {
  const double ShelfHz = 1681.974450955533, ShelfQ = 0.7071752369554196, ShelfDb = 3.999843853973347;
  const double K = std::tan(std::numbers::pi * ShelfHz / Rate);
  const double Vh = std::pow(10.0, ShelfDb / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
  const double A0 = 1.0 + K / ShelfQ + K * K;
  const TBiquad Shelf{(Vh + Vb * K / ShelfQ + K * K) / A0, 2.0 * (K * K - Vh) / A0, (Vh - Vb * K / ShelfQ + K * K) / A0,
                      2.0 * (K * K - 1.0) / A0, (1.0 - K / ShelfQ + K * K) / A0};
  const double HighHz = 38.13547087602444, HighQ = 0.5003270373238773;
  const double K2 = std::tan(std::numbers::pi * HighHz / Rate);
  const double A02 = 1.0 + K2 / HighQ + K2 * K2;
  const TBiquad High{1.0, -2.0, 1.0, 2.0 * (K2 * K2 - 1.0) / A02, (1.0 - K2 / HighQ + K2 * K2) / A02};
  return {Shelf, High};
}

// The -300 floor stands in for the minus infinity of zero power and lies far below the absolute
// gate.
double Db(double Power) { return Power > 0.0 ? 10.0 * std::log10(Power) : -300.0; }

double IntegratedLoudness(const float* Stereo, std::size_t Frames, int Rate) {
  std::vector<double> Weighted(Frames);  // sum of both channels' squares
  for (int Ch = 0; Ch < 2; ++Ch) {
    // New filters for each channel, so that the left's history does not leak into the right.
    std::vector<TBiquad> F = KWeighting(Rate);
    for (std::size_t I = 0; I < Frames; ++I) {
      const double Y = F[1].Step(F[0].Step(Stereo[2 * I + static_cast<std::size_t>(Ch)]));
      Weighted[I] += Y * Y;
    }
  }
  // At 44.1 kHz a block is 17640 frames and a step 4410. Rate must give at least 4 frames a block,
  // or Step is 0 and the loop over Start stands still.
  const std::size_t Block = static_cast<std::size_t>(kBlockSeconds * Rate), Step = Block / 4;
  std::vector<double> Powers;
  double Sum = 0.0;
  for (std::size_t I = 0; I < Block && I < Frames; ++I) Sum += Weighted[I];
  for (std::size_t Start = 0; Start + Block <= Frames; Start += Step) {
    if (Start > 0) {
      // Slides the sum by one step: the oldest quarter leaves, the newest enters.
      for (std::size_t I = Start - Step; I < Start; ++I) Sum -= Weighted[I];
      for (std::size_t I = Start + Block - Step; I < Start + Block; ++I) Sum += Weighted[I];
    }
    // Rounding in the running sum can leave it just below zero after loud material, hence the
    // clamp.
    Powers.push_back(std::max(0.0, Sum) / static_cast<double>(Block));
  }
  auto GatedMean = [&](double GateLufs) {
    double Total = 0.0;
    std::size_t N = 0;
    for (double P : Powers)
      if (kLoudnessOffset + Db(P) > GateLufs) Total += P, ++N;
    return N ? Total / static_cast<double>(N) : 0.0;
  };
  // The first pass sets the relative gate: a mean of -20 LUFS puts it at -30. A mean of -65 would
  // put it at -75, so the max below keeps -70.
  const double Relative = kLoudnessOffset + Db(GatedMean(kAbsoluteGate)) + kRelativeGate;
  return kLoudnessOffset + Db(GatedMean(std::max(kAbsoluteGate, Relative)));
}

// In place, radix 2; the size is a power of two.
void Fft(std::vector<std::complex<double>>& X) {
  const std::size_t N = X.size();
  // Bit-reversed reordering. J counts with the carry running down from the top bit: for N = 8 it
  // goes 4, 2, 6, 1, 5, 3, 7. Testing I < J swaps each pair once.
  for (std::size_t I = 1, J = 0; I < N; ++I) {
    std::size_t Bit = N >> 1;
    for (; J & Bit; Bit >>= 1) J ^= Bit;
    J ^= Bit;
    if (I < J) std::swap(X[I], X[J]);
  }
  for (std::size_t Len = 2; Len <= N; Len <<= 1) {
    const std::complex<double> Turn = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(Len));
    for (std::size_t Start = 0; Start < N; Start += Len) {
      std::complex<double> W = 1.0;
      for (std::size_t K = 0; K < Len / 2; ++K, W *= Turn) {
        const std::complex<double> A = X[Start + K], B = X[Start + K + Len / 2] * W;
        X[Start + K] = A + B;
        X[Start + K + Len / 2] = A - B;
      }
    }
  }
}

// Hann-windowed frames of the mid, back to back; the power spectrum summed.
double Centroid(const float* Stereo, std::size_t Frames, int Rate) {
  std::vector<double> Window(kSpectrumFrames);
  for (std::size_t I = 0; I < kSpectrumFrames; ++I)
    Window[I] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(I) / kSpectrumFrames);
  std::vector<double> Power(kSpectrumFrames / 2 + 1);
  std::vector<std::complex<double>> X(kSpectrumFrames);
  // A tail shorter than a frame is left out; under 4096 frames no spectrum is taken and the result
  // is 0.
  for (std::size_t Start = 0; Start + kSpectrumFrames <= Frames; Start += kSpectrumFrames) {
    for (std::size_t I = 0; I < kSpectrumFrames; ++I)
      X[I] = Window[I] * 0.5 * (static_cast<double>(Stereo[2 * (Start + I)]) + Stereo[2 * (Start + I) + 1]);
    Fft(X);
    for (std::size_t K = 0; K < Power.size(); ++K) Power[K] += std::norm(X[K]);
  }
  double Total = 0.0, Moment = 0.0;
  for (std::size_t K = 0; K < Power.size(); ++K) {
    Total += Power[K];
    Moment += Power[K] * static_cast<double>(K) * Rate / kSpectrumFrames;
  }
  return Total > 0.0 ? Moment / Total : 0.0;
}

}  // namespace

TLevels MeasureLevels(const float* Stereo, std::size_t Frames, int Rate) {
  double Peak = 0.0, Square = 0.0, Mid = 0.0, Side = 0.0;
  for (std::size_t I = 0; I < 2 * Frames; ++I) {
    Peak = std::max(Peak, static_cast<double>(std::fabs(Stereo[I])));
    Square += static_cast<double>(Stereo[I]) * Stereo[I];
  }
  for (std::size_t I = 0; I < Frames; ++I) {
    const double L = Stereo[2 * I], R = Stereo[2 * I + 1];
    Mid += (L + R) * (L + R);
    Side += (L - R) * (L - R);
  }
  const std::size_t Window = static_cast<std::size_t>(kSilenceWindow * Rate);
  std::size_t Run = 0, Longest = 0;
  for (std::size_t Start = 0; Start + Window <= Frames; Start += Window) {
    double S = 0.0;
    for (std::size_t I = 2 * Start; I < 2 * (Start + Window); ++I) S += static_cast<double>(Stereo[I]) * Stereo[I];
    Run = Db(S / static_cast<double>(2 * Window)) < kSilenceDb ? Run + 1 : 0;
    Longest = std::max(Longest, Run);
  }
  return {
      20.0 * std::log10(std::max(Peak, 1e-15)), Db(Square / static_cast<double>(std::max<std::size_t>(1, 2 * Frames))),
      IntegratedLoudness(Stereo, Frames, Rate), static_cast<double>(Longest * Window) / Rate,
      Db(Mid > 0.0 ? Side / Mid : 0.0),         Centroid(Stereo, Frames, Rate)};
}
