#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <cpuid.h>
#endif

TCPUFeatures CPUFeatures;

void DetectCPUFeatures() {
  CPUFeatures = TCPUFeatures{};
#if Q9_SIMD_SSE2
  unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
  if (__get_cpuid_max(0, nullptr) >= 1 && __get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx))
    CPUFeatures.HasSSE2 = (Edx & bit_SSE2) != 0;
#endif
}
