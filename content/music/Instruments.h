// The soundtrack's instruments, synthesised in code (no sample files): mono
// 16-bit, peak-normalised, without DC; one-shots start and end at zero, loops
// hold a whole number of cycles. Pitched ones sound middle C at C-5.
#pragma once

#include <vector>

#include "music/ItWriter.h"

// Sample numbers as the patterns name them (1-based, in the module's order).
enum TInstrument {
  insKick = 1,
  insSnare,
  insClosedHat,
  insOpenHat,
  insClap,
  insClank,
  insSubBass,
  insAcidSoft,
  insAcidMid,
  insAcidHard,
  insPad,
  insLead,
  insStab,
  insPluck,
  insWind,
  insRiser,
  insSweep,
  insImpact,
  insCrash,
  insCount = insCrash
};

// The tone every pitched sample sounds when played at C-5.
constexpr double kMiddleCHz = 261.6255653;

std::vector<TItSample> SynthesiseInstruments();
