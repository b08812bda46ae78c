// The two independent readers the module tests check against: libopenmpt
// (which plays it in the demo) and libxmp, each owning one loaded module.
#pragma once

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cstdint>
#include <string>
#include <vector>

struct TOpenMpt {
  explicit TOpenMpt(const std::vector<std::uint8_t>& Bytes)
      : Mod(openmpt_module_create_from_memory2(Bytes.data(), Bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr)) {}
  ~TOpenMpt() {
    if (Mod) openmpt_module_destroy(Mod);
  }
  TOpenMpt(const TOpenMpt&) = delete;
  TOpenMpt& operator=(const TOpenMpt&) = delete;

  // One cell as libopenmpt shows it ("C-5 01v28 D04", volume in hex).
  std::string Cell(int Pattern, int Row, int Channel) const {
    return Take(openmpt_module_format_pattern_row_channel(Mod, Pattern, Row, Channel, 0, 1));
  }
  std::string Effect(int Pattern, int Row, int Channel) const {
    return Take(
        openmpt_module_format_pattern_row_channel_command(Mod, Pattern, Row, Channel, OPENMPT_MODULE_COMMAND_EFFECT));
  }
  std::string Metadata(const char* Key) const { return Take(openmpt_module_get_metadata(Mod, Key)); }
  // libopenmpt's strings are the caller's to free.
  static std::string Take(const char* S) {
    std::string Out = S ? S : "";
    openmpt_free_string(S);
    return Out;
  }
  int Sample(int Pattern, int Row, int Channel) const {
    return openmpt_module_get_pattern_row_channel_command(Mod, Pattern, Row, Channel,
                                                          OPENMPT_MODULE_COMMAND_INSTRUMENT);
  }
  // libopenmpt counts notes from 1 (C-0); 0 is none, above 120 are specials.
  int Note(int Pattern, int Row, int Channel) const {
    return openmpt_module_get_pattern_row_channel_command(Mod, Pattern, Row, Channel, OPENMPT_MODULE_COMMAND_NOTE);
  }

  openmpt_module* Mod;
};

struct TXmp {
  explicit TXmp(const std::vector<std::uint8_t>& Bytes) : Ctx(xmp_create_context()) {
    Loaded = xmp_load_module_from_memory(Ctx, Bytes.data(), static_cast<long>(Bytes.size())) == 0;
    if (Loaded) xmp_get_module_info(Ctx, &Info);
  }
  ~TXmp() {
    if (Loaded) xmp_release_module(Ctx);
    xmp_free_context(Ctx);
  }
  TXmp(const TXmp&) = delete;
  TXmp& operator=(const TXmp&) = delete;

  // libxmp keeps the end-of-song marker in its order list.
  int SongOrders() const {
    int N = 0;
    while (N < Info.mod->len && Info.mod->xxo[N] != 0xFF) ++N;
    return N;
  }

  xmp_context Ctx;
  bool Loaded = false;
  xmp_module_info Info{};
};
