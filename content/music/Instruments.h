// The soundtrack's instruments, synthesised in code (no sample files): mono
// 16-bit, peak-normalised, without DC, faded at both ends, loops an exact
// number of cycles long. Pitched ones sound middle C (261.63 Hz) at C-5.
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

// Frames per second at which the pitched samples were synthesised, relative
// to the tone they hold; tests use it to check tuning.
constexpr double kMiddleCHz = 261.6255653;

std::vector<TItSample> SynthesiseInstruments();
