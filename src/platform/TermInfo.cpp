#include "platform/TermInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Header magic: 16-bit numbers (legacy) or 32-bit numbers (ncurses 6.1+).
constexpr int kMagic16 = 0432, kMagic32 = 01036;
constexpr int kHeaderShorts = 6, kExtHeaderShorts = 5;
constexpr std::size_t kMaxEntryBytes = 1 << 16;  // real entries are a few KB

// A bounds-checked reader over the entry; any read past the end fails it.
class TReader {
public:
  explicit TReader(std::string_view Data) : FData(Data) {}
  bool Ok() const { return FOk; }
  std::size_t Pos() const { return FPos; }
  int Short() {
    if (!Need(2)) return 0;
    // Low byte first: 1E 02 gives 0x021E, which is 01036 in octal, the wide magic.
    const int V = static_cast<std::uint8_t>(FData[FPos]) | static_cast<std::uint8_t>(FData[FPos + 1]) << 8;
    FPos += 2;
    return V == 0xFFFF ? -1 : V >= 0x8000 ? V - 0x10000 : V;  // -1 absent, -2 cancelled
  }
  long Number(bool Wide) {
    if (!Wide) return Short();
    if (!Need(4)) return 0;
    std::uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = V << 8 | static_cast<std::uint8_t>(FData[FPos + static_cast<std::size_t>(I)]);
    FPos += 4;
    // The signed cast turns four FF bytes into -1, so absent numbers are negative in both widths.
    return static_cast<std::int32_t>(V);
  }
  std::string_view Bytes(std::size_t N) {
    if (!Need(N)) return {};
    const std::string_view S = FData.substr(FPos, N);
    FPos += N;
    return S;
  }
  void Skip(std::size_t N) { Bytes(N); }
  void Align() {
    if (FPos % 2) Skip(1);
  }

private:
  bool Need(std::size_t N) {
    // FPos never passes the end, so the subtraction cannot wrap.
    if (FOk && FData.size() - FPos >= N) return true;
    FOk = false;
    return false;
  }
  std::string_view FData;
  std::size_t FPos = 0;
  bool FOk = true;
};

// An offset outside the table gives an empty text; one without a closing zero runs to the table's
// end.
std::string_view CString(std::string_view Table, int Offset) {
  if (Offset < 0 || static_cast<std::size_t>(Offset) >= Table.size()) return {};
  const std::string_view Rest = Table.substr(static_cast<std::size_t>(Offset));
  return Rest.substr(0, Rest.find('\0'));
}

std::string FileText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return {};
  std::string Data(kMaxEntryBytes, '\0');
  In.read(Data.data(), static_cast<std::streamsize>(Data.size()));
  Data.resize(static_cast<std::size_t>(In.gcount()));
  return Data;
}

// The order is the precedence, as ReadTermInfo stops at the first file with content.
std::vector<std::string> SearchDirs() {
  std::vector<std::string> Dirs;
  if (const char* T = std::getenv("TERMINFO")) Dirs.emplace_back(T);
  if (const char* Home = std::getenv("HOME")) Dirs.push_back(std::string(Home) + "/.terminfo");
  if (const char* List = std::getenv("TERMINFO_DIRS")) {
    std::stringstream S(List);
    for (std::string D; std::getline(S, D, ':');)
      if (!D.empty()) Dirs.push_back(D);
  }
  for (const char* D : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) Dirs.emplace_back(D);
  return Dirs;
}

}  // namespace

namespace {

// The legacy header read, R left at the numbers; false for a damaged one.
struct THeader {
  bool Wide;
  int Numbers, Strings, TableSize;
};

bool ReadHeader(TReader& R, THeader& H) {
  const int Magic = R.Short();
  if (Magic != kMagic16 && Magic != kMagic32) return false;
  int V[kHeaderShorts - 1];
  for (int& X : V) X = R.Short();
  const auto [NamesSize, Bools, Numbers, Strings, TableSize] = V;
  if (!R.Ok() || NamesSize < 0 || Bools < 0 || Numbers < 0 || Strings < 0 || TableSize < 0) return false;
  R.Skip(static_cast<std::size_t>(NamesSize + Bools));
  R.Align();
  H = THeader{Magic == kMagic32, Numbers, Strings, TableSize};
  return R.Ok();
}

}  // namespace

bool TermInfoHasString(std::string_view Entry, int Index) {
  TReader R(Entry);
  THeader H{};
  if (!ReadHeader(R, H) || Index < 0 || Index >= H.Strings) return false;
  R.Skip(static_cast<std::size_t>(H.Numbers) * (H.Wide ? 4 : 2) + static_cast<std::size_t>(Index) * 2);
  const int Offset = R.Short();
  return R.Ok() && Offset >= 0 && Offset < H.TableSize &&
         Entry.size() >=
             R.Pos() + static_cast<std::size_t>(H.Strings - Index - 1) * 2 + static_cast<std::size_t>(H.TableSize);
}

bool TermInfoHasExtended(std::string_view Entry, std::string_view Name) {
  TReader R(Entry);
  THeader H{};
  if (!ReadHeader(R, H)) return false;
  const bool Wide = H.Wide;
  R.Skip(static_cast<std::size_t>(H.Numbers) * (Wide ? 4 : 2) + static_cast<std::size_t>(H.Strings) * 2 +
         static_cast<std::size_t>(H.TableSize));
  R.Align();

  int E[kExtHeaderShorts];
  for (int& V : E) V = R.Short();
  const auto [ExtBools, ExtNumbers, ExtStrings, ExtItems, ExtTableSize] = E;
  if (!R.Ok() || ExtBools < 0 || ExtNumbers < 0 || ExtStrings < 0 || ExtTableSize < 0) return false;
  const std::string_view BoolValues = R.Bytes(static_cast<std::size_t>(ExtBools));
  R.Align();
  std::vector<long> NumberValues;
  for (int I = 0; I < ExtNumbers; ++I) NumberValues.push_back(R.Number(Wide));
  std::vector<int> StringOffsets, NameOffsets;
  for (int I = 0; I < ExtStrings; ++I) StringOffsets.push_back(R.Short());
  const int NameCount = ExtBools + ExtNumbers + ExtStrings;
  if (ExtItems != ExtStrings + NameCount) return false;
  for (int I = 0; I < NameCount; ++I) NameOffsets.push_back(R.Short());
  const std::string_view Table = R.Bytes(static_cast<std::size_t>(ExtTableSize));
  if (!R.Ok()) return false;

  // The names follow the last string value in the table.
  std::size_t NamesAt = 0;
  for (int Offset : StringOffsets)
    if (Offset >= 0) NamesAt = std::max(NamesAt, static_cast<std::size_t>(Offset) + CString(Table, Offset).size() + 1);
  if (NamesAt > Table.size()) return false;
  const std::string_view Names = Table.substr(NamesAt);

  for (int I = 0; I < NameCount; ++I) {
    if (CString(Names, NameOffsets[static_cast<std::size_t>(I)]) != Name) continue;
    const auto K = static_cast<std::size_t>(I);
    if (I < ExtBools) return BoolValues[K] == 1;
    if (I < ExtBools + ExtNumbers) return NumberValues[K - static_cast<std::size_t>(ExtBools)] >= 0;
    return StringOffsets[K - static_cast<std::size_t>(ExtBools + ExtNumbers)] >= 0;
  }
  return false;
}

std::string ReadTermInfo(std::string_view Term) {
  if (Term.empty() || Term.find('/') != std::string_view::npos) return {};
  char Hex[3];
  // Entries lie in a directory named by the first letter or by its hex code: xterm is sought under
  // x, then 78.
  std::snprintf(Hex, sizeof Hex, "%02x", static_cast<unsigned char>(Term[0]));
  for (const std::string& Dir : SearchDirs())
    for (const std::string& Sub : {std::string(1, Term[0]), std::string(Hex)}) {
      std::string Data = FileText(Dir + "/" + Sub + "/" + std::string(Term));
      if (!Data.empty()) return Data;
    }
  return {};
}
