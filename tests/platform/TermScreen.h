// Just enough of a terminal to replay what the encoder sends: UTF-8 text,
// cursor position and forward moves, erase display, SGR colours (16 ANSI and
// 24-bit), synchronized update. Anything else, and any character printed
// outside the screen, is recorded as a problem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTermScreen {
public:
  // Lies outside 0x000000 to 0xFFFFFF, so it cannot be mistaken for a real colour; black is 0.
  static constexpr std::int32_t kDefault = -1;
  struct TCell {
    char32_t Code = U' ';
    std::int32_t Fore = kDefault;  // 0xRRGGBB
    std::int32_t Back = kDefault;
  };

  TTermScreen(int Columns, int Rows)
      : FColumns(Columns), FRows(Rows), FCells(static_cast<std::size_t>(Columns * Rows)) {}

  // The position is not checked; X and Y must lie inside the screen.
  const TCell& At(int X, int Y) const { return FCells[static_cast<std::size_t>(Y * FColumns + X)]; }
  int Columns() const { return FColumns; }
  int Rows() const { return FRows; }

  std::vector<std::string> Problems;
  std::vector<std::string> Sgrs;  // the parameters of every SGR seen
  // Counts both absolute positions and forward moves. Tests set it to 0 to measure a single frame.
  int Moves = 0;
  int SyncBegins = 0, SyncEnds = 0;
  bool InSync = false;

  void Feed(std::string_view Bytes) {
    // Each handler returns the index of the next unread byte, which is at least one further on, so
    // the loop ends on malformed input too.
    for (std::size_t I = 0; I < Bytes.size();) {
      const auto B = static_cast<unsigned char>(Bytes[I]);
      if (B == 0x1B) {
        I = Escape(Bytes, I);
      } else if (B < 0x20 || B == 0x7F) {
        // Line feed and carriage return are reported as well: the encoder is expected to move with
        // escape sequences.
        Problems.push_back("control byte " + std::to_string(B));
        ++I;
      } else {
        I = Text(Bytes, I);
      }
    }
  }

private:
  // The classic palette's levels, in ANSI order (1 red, 2 green, 4 blue).
  static std::int32_t AnsiRgb(int Index) {
    static const std::int32_t Rgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return Rgb[Index];
  }

  std::size_t Text(std::string_view Bytes, std::size_t I) {
    const auto B = static_cast<unsigned char>(Bytes[I]);
    // The lead byte tells how many bytes follow: 0xE2 gives 2. A stray continuation byte such as
    // 0x92 gives -1.
    const int Extra = B < 0x80 ? 0 : (B & 0xE0) == 0xC0 ? 1 : (B & 0xF0) == 0xE0 ? 2 : (B & 0xF8) == 0xF0 ? 3 : -1;
    if (Extra < 0 || I + static_cast<std::size_t>(Extra) >= Bytes.size()) {
      Problems.push_back("bad UTF-8");
      return I + 1;
    }
    // Keeps the payload bits of the lead byte, 0x0F for a three-byte character. E2 96 92 then
    // builds 0x2, 0x96 and finally U+2592.
    char32_t Code = Extra == 0 ? B : B & (0x3F >> Extra);
    for (int K = 1; K <= Extra; ++K) {
      const auto C = static_cast<unsigned char>(Bytes[I + static_cast<std::size_t>(K)]);
      if ((C & 0xC0) != 0x80) Problems.push_back("bad UTF-8 continuation");
      Code = (Code << 6) | (C & 0x3F);
    }
    // There is no line wrap. After the last column FX equals FColumns, and printing again without
    // a move is a problem.
    if (FX >= FColumns || FY >= FRows) {
      Problems.push_back("printed outside at " + std::to_string(FX) + "," + std::to_string(FY));
    } else {
      FCells[static_cast<std::size_t>(FY * FColumns + FX)] = TCell{Code, FFore, FBack};
      ++FX;
    }
    return I + static_cast<std::size_t>(Extra) + 1;
  }

  std::size_t Escape(std::string_view Bytes, std::size_t I) {
    if (I + 1 >= Bytes.size() || Bytes[I + 1] != '[') {
      Problems.push_back("not a CSI");
      return I + 1;
    }
    // J stops at the first byte that is no parameter. "ESC [22;38H" gives the parameters "22;38"
    // and the final byte 'H'.
    std::size_t J = I + 2;
    while (J < Bytes.size() && (Bytes[J] == '?' || Bytes[J] == ';' || (Bytes[J] >= '0' && Bytes[J] <= '9'))) ++J;
    if (J >= Bytes.size()) {
      Problems.push_back("unterminated CSI");
      return J;
    }
    Csi(std::string(Bytes.substr(I + 2, J - I - 2)), Bytes[J]);
    return J + 1;
  }

  static std::vector<int> Numbers(const std::string& Params) {
    std::vector<int> Out;
    std::string Cur;
    // The added ';' flushes the last number. Empty parameters give a single 0, so a bare "ESC [m"
    // works as a reset.
    for (char C : Params + ";") {
      if (C == ';') {
        Out.push_back(Cur.empty() ? 0 : std::stoi(Cur));
        Cur.clear();
      } else {
        Cur += C;
      }
    }
    return Out;
  }

  void Csi(const std::string& Params, char Final) {
    if (Params == "?2026" && Final == 'h') {
      if (InSync) Problems.push_back("nested synchronized update");
      InSync = true;
      ++SyncBegins;
    } else if (Params == "?2026" && Final == 'l') {
      if (!InSync) Problems.push_back("synchronized update closed twice");
      InSync = false;
      ++SyncEnds;
    } else if (Final == 'H') {
      const auto N = Numbers(Params);
      // Positions count from 1 in the sequence and from 0 here; a missing or zero number means 1.
      // The result is not clamped, so a position outside shows up at the next printed character.
      FY = (N.size() > 0 && N[0] > 0 ? N[0] : 1) - 1;
      FX = (N.size() > 1 && N[1] > 0 ? N[1] : 1) - 1;
      ++Moves;
    } else if (Final == 'C') {
      const int N = Params.empty() ? 1 : std::stoi(Params);
      // A forward move stops at the last column, as on a real terminal.
      FX = std::min(FX + N, FColumns - 1);
      ++Moves;
    } else if (Final == 'J' && Params == "2") {
      // Erased cells take the background in effect, which is why the encoder sets black first. The
      // cursor stays where it is.
      for (TCell& C : FCells) C = TCell{U' ', kDefault, FBack};
    } else if (Final == 'm') {
      Sgrs.push_back(Params);
      Sgr(Numbers(Params));
    } else {
      Problems.push_back("unknown CSI " + Params + Final);
    }
  }

  void Sgr(const std::vector<int>& N) {
    for (std::size_t I = 0; I < N.size(); ++I) {
      const int P = N[I];
      if (P == 0) {
        FFore = FBack = kDefault;
      } else if ((P == 38 || P == 48) && I + 4 < N.size() && N[I + 1] == 2) {
        (P == 38 ? FFore : FBack) = N[I + 2] << 16 | N[I + 3] << 8 | N[I + 4];
        // Skips the mode and the three colour bytes, which would otherwise be read as SGR codes of
        // their own.
        I += 4;
      } else if (P >= 30 && P <= 37) {
        FFore = AnsiRgb(P - 30);
      } else if (P >= 90 && P <= 97) {
        // 91 becomes index 9, light red; the bright colours fill the upper half of the palette.
        FFore = AnsiRgb(P - 90 + 8);
      } else if (P >= 40 && P <= 47) {
        FBack = AnsiRgb(P - 40);
      } else if (P >= 100 && P <= 107) {
        FBack = AnsiRgb(P - 100 + 8);
      } else {
        Problems.push_back("unknown SGR " + std::to_string(P));
      }
    }
  }

  int FColumns, FRows;
  std::vector<TCell> FCells;
  int FX = 0, FY = 0;
  std::int32_t FFore = kDefault, FBack = kDefault;
};
