/*
 * Sets the SSE2 flag from CPUID leaf 1, after checking that the leaf exists; without SSE2 paths it
 * stays false.
 */
#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <cpuid.h>
#endif

TCPUFeatures CPUFeatures;

void DetectCPUFeatures() {
  CPUFeatures = TCPUFeatures{};
#if Q9_SIMD_SSE2
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx))
    CPUFeatures.HasSSE2 = (edx & bit_SSE2) != 0;
#endif
}
