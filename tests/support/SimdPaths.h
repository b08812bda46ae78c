// The SSE2 paths on (where built and the processor has them) or off, the
// portable twins alone, for the life of the object; the features detected
// before come back at its end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/CpuFeatures.h"

class TSimdPaths {
public:
  explicit TSimdPaths(bool UseSSE2) : FSaved(CPUFeatures) {
    DetectCPUFeatures();
    CPUFeatures.HasSSE2 = CPUFeatures.HasSSE2 && UseSSE2;
  }
  ~TSimdPaths() { CPUFeatures = FSaved; }
  TSimdPaths(const TSimdPaths&) = delete;
  TSimdPaths& operator=(const TSimdPaths&) = delete;

private:
  TCPUFeatures FSaved;
};

// The portable paths first, then the SSE2 ones.
constexpr bool kBothPaths[] = {false, true};

// A fixture whose tests run once on each path, named by it:
// INSTANTIATE_TEST_SUITE_P(BothPaths, Suite, ::testing::ValuesIn(kBothPaths), SimdPathName).
template <class TBase>
class TOnEachPath : public TBase, public ::testing::WithParamInterface<bool> {
private:
  TSimdPaths FPath{this->GetParam()};
};
using TSimdPathTest = TOnEachPath<::testing::Test>;

inline std::string SimdPathName(const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "SSE2" : "Portable"; }
