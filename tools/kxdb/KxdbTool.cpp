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

namespace {
constexpr int kExitFailure = 1;
constexpr std::uint16_t kMaxType = 0xFFFF;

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

struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct TFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Printable(const std::string& s) {
  std::string out;
  char buf[5];
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> ParseHex(std::string_view text, const char* what) {
  std::array<std::uint8_t, N> bytes{};
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool ok = text.size() == 2 * N;
  for (std::size_t i = 0; ok && i < N; ++i) {
    const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  if (!ok) throw TUsageError(std::string(what) + " needs exactly " + std::to_string(2 * N) + " hexadecimal digits");
  return bytes;
}

std::uint16_t ParseType(const std::string& text) {
  const auto value = ParseWholeNumber(text, 0, kMaxType);
  if (!value) throw TUsageError(WholeNumberReason("--type", 0, kMaxType, text));
  return static_cast<std::uint16_t>(*value);
}

// Options first, then exactly Count operands.
struct TReadArgs {
  std::optional<TXteaKey> Key;
  std::vector<std::string> Operands;
};

TReadArgs ParseReadArgs(const std::vector<std::string>& args, std::size_t count) {
  TReadArgs r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--key") {
      if (++i == args.size()) throw TUsageError("--key needs a value");
      r.Key = ParseHex<16>(args[i], "--key");
    } else if (args[i].starts_with("--")) {
      throw TUsageError("unknown option " + args[i]);
    } else {
      r.Operands.push_back(args[i]);
    }
  }
  if (r.Operands.size() != count) throw TUsageError("expected " + std::to_string(count) + " arguments");
  return r;
}

void OpenArchive(TKXDb& db, const std::string& path, const std::optional<TXteaKey>& key) {
  db.SetFileName(path);
  db.OpenMode = opReadOnly;
  if (key) db.SetKey(*key);
  TFileStreamEx probe;
  if (!probe.Open(path, fmOpenRead)) throw TFailure(path + ": cannot open: " + probe.Error());
  probe.Close();
  if (!db.Open()) throw TFailure(path + ": " + KXReadResultText(db.OpenResult()));
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) throw TUsageError("list takes one archive");
  TKXDb db;
  OpenArchive(db, args[0], std::nullopt);
  for (const TRecordInfo& r : db.Records())
    std::printf("%d %d %d %s%s\n", r.RecordType, r.InflatedSize, r.PackedSize, Printable(r.Key).c_str(),
                r.Secure ? " secure" : "");
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  const TReadArgs a = ParseReadArgs(args, 3);
  TKXDb db;
  OpenArchive(db, a.Operands[0], a.Key);
  std::vector<std::uint8_t> data;
  const TKXReadResult result = db.ReadRecordChecked(a.Operands[1], data);
  if (result != krOk) throw TFailure(a.Operands[0] + ": " + Printable(a.Operands[1]) + ": " + KXReadResultText(result));
  std::string error;
  if (!WriteWholeFile(a.Operands[2], {reinterpret_cast<const char*>(data.data()), data.size()}, error))
    throw TFailure(a.Operands[2] + ": cannot create: " + error);
  return 0;
}

int Verify(const std::vector<std::string>& args) {
  const TReadArgs a = ParseReadArgs(args, 1);
  TKXDb db;
  OpenArchive(db, a.Operands[0], a.Key);
  const int count = db.RecordCount();
  int damaged = 0;
  std::vector<std::uint8_t> data;
  for (int i = 0; i < count; ++i) {
    const TKXReadResult result = db.ReadRecordAt(i, data);
    if (result == krOk) continue;
    ++damaged;
    std::printf("%s: %s\n", Printable(db.RecordKey(i)).c_str(), KXReadResultText(result));
    if (result == krNoFile || result == krBadTable || result == krNoKey) break;  // the file changed under us
  }
  std::printf("%d records, %d damaged\n", count, damaged);
  return damaged > 0 ? kExitFailure : 0;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  TFileStreamEx file;
  if (!file.Open(path, fmOpenRead)) throw TFailure(path + ": cannot read: " + file.Error());
  if (file.Size() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw TFailure(path + ": larger than 2 GB");
  std::vector<std::uint8_t> data(static_cast<std::size_t>(file.Size()));
  if (file.Read(data.data(), data.size()) != data.size()) throw TFailure(path + ": read failed");
  return data;
}

int Pack(const std::vector<std::string>& args) {
  if (args.empty()) throw TUsageError("pack needs an archive name");
  TKXDataWriter writer;
  std::uint16_t type = 0;
  std::optional<TXteaKey> key;
  std::optional<TXteaBlock> iv;
  auto value = [&](std::size_t& i) -> const std::string& {
    if (++i == args.size()) throw TUsageError(args[i - 1] + " needs a value");
    return args[i];
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--type") {
      type = ParseType(value(i));
    } else if (arg == "--key") {
      key = ParseHex<16>(value(i), "--key");
    } else if (arg == "--iv") {
      iv = ParseHex<8>(value(i), "--iv");
    } else if (arg == "--plain") {
      key.reset();
      iv.reset();
    } else if (arg.starts_with("--")) {
      throw TUsageError("unknown option " + arg);
    } else {
      const std::size_t eq = arg.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size())
        throw TUsageError("expected KEY=FILE, not '" + arg + "'");
      if (key.has_value() != iv.has_value()) throw TUsageError("--key and --iv go together");
      const std::string recordKey = arg.substr(0, eq), path = arg.substr(eq + 1);
      const TKXSecureKey secure = key ? TKXSecureKey{*key, *iv} : TKXSecureKey{};
      try {
        writer.Add(recordKey, type, 0.0, ReadWholeFile(path), key ? &secure : nullptr);
      } catch (const std::invalid_argument& e) {
        throw TFailure(path + ": " + e.what());
      }
    }
  }
  if (writer.Count() == 0) throw TUsageError("pack needs at least one KEY=FILE");
  std::string error;
  if (!writer.SaveToFile(args[0], error)) throw TFailure(args[0] + ": cannot write: " + error);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw TUsageError("no command");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "list") return List(rest);
  if (command == "extract") return Extract(rest);
  if (command == "verify") return Verify(rest);
  if (command == "pack") return Pack(rest);
  throw TUsageError("unknown command '" + command + "'");
}
}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const TUsageError& e) {
    return UsageError("kxdb", e.what());
  } catch (const TFailure& e) {
    std::fprintf(stderr, "kxdb: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kxdb: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxdb: %s\n", e.what());
  }
  return kExitFailure;
}
