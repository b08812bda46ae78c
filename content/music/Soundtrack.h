// The show's soundtrack as an Impulse Tracker module: tempo 125, speed 4
// (12.5 rows a second). Orders 0-34 are 64 rows each and follow the show;
// order 35 is a short tail whose last row jumps back to order 0.
#pragma once

#include <cstdint>
#include <vector>

#include "music/ItWriter.h"

constexpr int kMusicSpeed = 4;
constexpr int kMusicTempo = 125;
constexpr int kMusicOrders = 36;
constexpr int kMusicRows = 64;
constexpr int kMusicTailRows = 32;

// The channels the score writes, in the module's channel order.
enum TMusicChannel {
  chKick,
  chSnare,
  chHat,
  chPerc,
  chBass,
  chPad1,
  chPad2,
  chPad3,
  chArp,
  chArpEcho,
  chLead,
  chLeadEcho,
  chFx,
  chCrash,
  chHit,
  chDrone,
  kMusicChannels
};

// The sections of the piece as the show's scenes cut it, orders First..Last.
struct TMusicSection {
  const char* Name;
  int First, Last;
};
inline constexpr TMusicSection kMusicSections[] = {
    {"prologue", 0, 1}, {"title", 2, 3},     {"theme", 4, 7},  {"gears", 8, 11},     {"chain", 12, 16},
    {"techno", 17, 21}, {"phoenix", 22, 25}, {"lift", 26, 30}, {"epilogue", 31, 34}, {"tail", 35, 35},
};

TItModule ComposeMusic();
// The module bytes of the archive record "quil9inv.it".
std::vector<std::uint8_t> BuildMusicModule();
