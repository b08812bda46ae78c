// The show's music as a WAV file, rendered with libopenmpt: only the capture
// program links it, so the frames can be captured without the audio library.
#pragma once

#include <cstdint>
#include <string>

// The archive's module from the position of tick From, Seconds long, as
// 16-bit stereo at 44.1 kHz; follows the module's jumps as the show does.
[[nodiscard]] bool WriteMusicWav(const std::string& ArchivePath, std::int32_t From, double Seconds,
                                 const std::string& FileName, std::string& Error);
