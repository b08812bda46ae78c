// kxdb: list, extract, verify and pack KXDb archives from the command line.
// Exit 0 on success, 1 on a failure or damaged record, 2 on a usage error;
// every failure says why on standard error.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"
#include "common/ToolArgs.h"
#include "platform/Files.h"
#include "platform/ProgramOutput.h"

namespace {
constexpr int kExitFailure = 1;
constexpr std::uint16_t kMaxType = 0xFFFF;

std::string Tool = "kxdb";

const char kUsage[] =
    "usage: kxdb list ARCHIVE\n"
    "       kxdb extract [--key HEX32] ARCHIVE KEY OUTFILE\n"
    "       kxdb verify [--key HEX32] ARCHIVE\n"
    "       kxdb pack ARCHIVE [--type N] [--key HEX32 --iv HEX16] [--plain] KEY=FILE ...\n"
    "       kxdb --help\n"
    "\n"
    "list     one line per record in table order: TYPE INFLATED PACKED KEY, then\n"
    "         \" secure\" for encrypted records; unprintable key bytes show as \\xHH\n"
    "extract  writes the inflated, verified record KEY (letter case ignored) to OUTFILE\n"
    "verify   reads every record and prints each damaged one with the reason\n"
    "pack     writes a new ARCHIVE from the files; options apply to the records after\n"
    "         them: --type N (0 to 65535, default 0), --key/--iv encrypt with XTEA,\n"
    "         --plain stops encrypting\n"
    "HEX32, HEX16: 16 key bytes and 8 initialisation-vector bytes in hexadecimal,\n"
    "         in the order they are stored\n"
    "exit status: 0 success, 1 failure or damaged records, 2 usage error\n";

// Thrown for a wrong command line; main turns it into exit status 2 through UsageError.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown when a file or record cannot be handled; main prints it and returns 1.
struct TFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Printable(const std::string& S) {
  std::string Out;
  char Buf[5];
  for (unsigned char C : S) {
    if (C == '\\') {
      Out += "\\\\";
    } else if (C < 0x20 || C >= 0x7F) {
      std::snprintf(Buf, sizeof Buf, "\\x%02X", C);
      Out += Buf;
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out;
}

template <std::size_t N>
std::array<std::uint8_t, N> ParseHex(std::string_view Text, const char* What) {
  std::array<std::uint8_t, N> Bytes{};
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  };
  bool Ok = Text.size() == 2 * N;
  for (std::size_t I = 0; Ok && I < N; ++I) {
    const int Hi = Nibble(Text[2 * I]), Lo = Nibble(Text[2 * I + 1]);
    Ok = Hi >= 0 && Lo >= 0;
    Bytes[I] = static_cast<std::uint8_t>(Hi << 4 | Lo);
  }
  if (!Ok) throw TUsageError(std::string(What) + " needs exactly " + std::to_string(2 * N) + " hexadecimal digits");
  return Bytes;
}

std::uint16_t ParseType(const std::string& Text) {
  const auto Value = ParseWholeNumber(Text, 0, kMaxType);
  if (!Value) throw TUsageError(WholeNumberReason("--type", 0, kMaxType, Text));
  return static_cast<std::uint16_t>(*Value);
}

// Options first, then exactly Count operands.
struct TReadArgs {
  std::optional<TXteaKey> Key;
  std::vector<std::string> Operands;
};

TReadArgs ParseReadArgs(const std::vector<std::string>& Args, std::size_t Count) {
  TReadArgs R;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    if (Args[I] == "--key") {
      if (++I == Args.size()) throw TUsageError("--key needs a value");
      R.Key = ParseHex<16>(Args[I], "--key");
    } else if (Args[I].starts_with("--")) {
      throw TUsageError("unknown option " + Args[I]);
    } else {
      R.Operands.push_back(Args[I]);
    }
  }
  if (R.Operands.size() != Count) throw TUsageError("expected " + std::to_string(Count) + " arguments");
  return R;
}

void OpenArchive(TKXDb& Db, const std::string& Path, const std::optional<TXteaKey>& Key) {
  Db.SetFileName(Path);
  Db.OpenMode = opReadOnly;
  if (Key) Db.SetKey(*Key);
  TFileStreamEx Probe;
  if (!Probe.Open(Path, fmOpenRead)) throw TFailure(Path + ": cannot open: " + Probe.Error());
  Probe.Close();
  if (!Db.Open()) throw TFailure(Path + ": " + KXReadResultText(Db.OpenResult()));
}

int List(const std::vector<std::string>& Args) {
  if (Args.size() != 1) throw TUsageError("list takes one archive");
  TKXDb Db;
  OpenArchive(Db, Args[0], std::nullopt);
  for (const TRecordInfo& R : Db.Records())
    std::printf("%d %d %d %s%s\n", R.RecordType, R.InflatedSize, R.PackedSize, Printable(R.Key).c_str(),
                R.Secure ? " secure" : "");
  return 0;
}

int Extract(const std::vector<std::string>& Args) {
  const TReadArgs A = ParseReadArgs(Args, 3);
  TKXDb Db;
  OpenArchive(Db, A.Operands[0], A.Key);
  std::vector<std::uint8_t> Data;
  const TKXReadResult Result = Db.ReadRecordChecked(A.Operands[1], Data);
  if (Result != krOk) throw TFailure(A.Operands[0] + ": " + Printable(A.Operands[1]) + ": " + KXReadResultText(Result));
  std::string Error;
  if (!WriteWholeFile(A.Operands[2], {reinterpret_cast<const char*>(Data.data()), Data.size()}, Error))
    throw TFailure(A.Operands[2] + ": cannot create: " + Error);
  return 0;
}

int Verify(const std::vector<std::string>& Args) {
  const TReadArgs A = ParseReadArgs(Args, 1);
  TKXDb Db;
  OpenArchive(Db, A.Operands[0], A.Key);
  const int Count = Db.RecordCount();
  int Damaged = 0;
  std::vector<std::uint8_t> Data;
  for (int I = 0; I < Count; ++I) {
    const TKXReadResult Result = Db.ReadRecordAt(I, Data);
    if (Result == krOk) continue;
    ++Damaged;
    std::printf("%s: %s\n", Printable(Db.RecordKey(I)).c_str(), KXReadResultText(Result));
    if (Result == krNoFile || Result == krBadTable || Result == krNoKey) break;  // the file changed under us
  }
  std::printf("%d records, %d damaged\n", Count, Damaged);
  return Damaged > 0 ? kExitFailure : 0;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& Path) {
  TFileStreamEx File;
  if (!File.Open(Path, fmOpenRead)) throw TFailure(Path + ": cannot read: " + File.Error());
  if (File.Size() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw TFailure(Path + ": larger than 2 GB");
  std::vector<std::uint8_t> Data(static_cast<std::size_t>(File.Size()));
  if (File.Read(Data.data(), Data.size()) != Data.size()) throw TFailure(Path + ": read failed");
  return Data;
}

int Pack(const std::vector<std::string>& Args) {
  if (Args.empty()) throw TUsageError("pack needs an archive name");
  TKXDataWriter Writer;
  std::uint16_t Type = 0;
  std::optional<TXteaKey> Key;
  std::optional<TXteaBlock> Iv;
  auto Value = [&](std::size_t& I) -> const std::string& {
    if (++I == Args.size()) throw TUsageError(Args[I - 1] + " needs a value");
    return Args[I];
  };
  for (std::size_t I = 1; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    if (Arg == "--type") {
      Type = ParseType(Value(I));
    } else if (Arg == "--key") {
      Key = ParseHex<16>(Value(I), "--key");
    } else if (Arg == "--iv") {
      Iv = ParseHex<8>(Value(I), "--iv");
    } else if (Arg == "--plain") {
      Key.reset();
      Iv.reset();
    } else if (Arg.starts_with("--")) {
      throw TUsageError("unknown option " + Arg);
    } else {
      const std::size_t Eq = Arg.find('=');
      if (Eq == std::string::npos || Eq == 0 || Eq + 1 == Arg.size())
        throw TUsageError("expected KEY=FILE, not '" + Arg + "'");
      if (Key.has_value() != Iv.has_value()) throw TUsageError("--key and --iv go together");
      const std::string RecordKey = Arg.substr(0, Eq), Path = Arg.substr(Eq + 1);
      const TKXSecureKey Secure = Key ? TKXSecureKey{*Key, *Iv} : TKXSecureKey{};
      try {
        Writer.Add(RecordKey, Type, 0.0, ReadWholeFile(Path), Key ? &Secure : nullptr);
      } catch (const std::invalid_argument& E) {
        throw TFailure(Path + ": " + E.what());
      }
    }
  }
  if (Writer.Count() == 0) throw TUsageError("pack needs at least one KEY=FILE");
  std::string Error;
  if (!Writer.SaveToFile(Args[0], Error)) throw TFailure(Args[0] + ": cannot write: " + Error);
  return 0;
}

int Run(const std::vector<std::string>& Args) {
  if (Args.empty()) throw TUsageError("no command");
  const std::string& Command = Args[0];
  const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
  if (Command == "--help" || Command == "-h" || Command == "help") {
    std::fputs(WithRunName(kUsage, "kxdb", Tool).c_str(), stdout);
    return 0;
  }
  if (Command == "list") return List(Rest);
  if (Command == "extract") return Extract(Rest);
  if (Command == "verify") return Verify(Rest);
  if (Command == "pack") return Pack(Rest);
  throw TUsageError("unknown command '" + Command + "'");
}
}  // namespace

int main(int Argc, char** Argv) {
  Tool = RunName(Argv[0], "kxdb");
  FailExitOnLostOutput(Tool);
  try {
    return Run(std::vector<std::string>(Argv + 1, Argv + Argc));
  } catch (const TUsageError& E) {
    return UsageError(Tool, E.what());
  } catch (const TFailure& E) {
    std::fprintf(stderr, "%s: %s\n", Tool.c_str(), E.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", Tool.c_str());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", Tool.c_str(), E.what());
  }
  return kExitFailure;
}
