// The show's own wording where the lettering is ours to write: the contest's
// title, its web line, the prizes and the two credits handles. Lengths are
// fixed by the layout and the timing (each letter has its own moment).
#pragma once

#include <array>
#include <string_view>

namespace ScriptTexts {
inline constexpr std::array<std::string_view, 4> kTitleWords{"Quil", "mark", "Text", "Compo 9"};
inline constexpr std::string_view kTitleSentence = "Quilmark Contest 9 - the ninth contest for text mode demos";
inline constexpr std::string_view kWebLine = "Visit quil.example.org for rules and prizes!";
inline constexpr std::array<std::string_view, 10> kPrizeLines{
    "First place: a framed Quilmark diploma",
    "Top three: one Quilmark T-shirt each",
    "Each entrant: one Quilmark beach towel!",
    "Pinecone Audio: music CD",
    "Bramble Games: a boxed copy of Lantern Harbor Gold!",
    "Tidepool Interactive: two copies of Sky Loom - Gold Edition!",
    "Cobalt Owl Studio: three signed copies of Quiet Orbit!",
    "Mossworks: a big mouse pad for a desk!",
    "Lanternfish Soft: a copy of Riverglass Racing II!",
    "Bramble Games: a copy of Pocket Meadow!",
};
inline constexpr std::string_view kCoderHandle = "Pixelwren";
inline constexpr std::string_view kMusicianHandle = "Reedle";
}  // namespace ScriptTexts
