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
  chKick, chSnare, chHat, chPerc, chBass, chPad1, chPad2, chPad3, chArp, chArpEcho, chLead, chLeadEcho,
  chFx, chCrash, chHit, chDrone, kMusicChannels
};

TItModule ComposeMusic();
// The module bytes of the archive record "quil9inv.it".
std::vector<std::uint8_t> BuildMusicModule();
