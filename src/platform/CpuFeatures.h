// The one switch of the SIMD paths. Q9_SIMD_SSE2 is 1 where the SSE2 paths
// are built (x86-64, unless Q9_NO_SIMD is defined), else 0. Every SIMD path
// has a scalar twin that gives the same bits; where both are built,
// CPUFeatures chooses between them. Until DetectCPUFeatures has run (the
// globals' owner calls it at start-up) every choice is the scalar one.
#pragma once

#if defined(__SSE2__) && !defined(Q9_NO_SIMD)
#define Q9_SIMD_SSE2 1
#else
#define Q9_SIMD_SSE2 0
#endif

struct TCPUFeatures {
  bool HasSSE2 = false;  // and its paths are built
};
// Written only by DetectCPUFeatures; read-only while anything draws.
extern TCPUFeatures CPUFeatures;
void DetectCPUFeatures();
