// The archive's one inflate call: a record's zlib stream (RFC 1950) must end
// properly and yield exactly Target bytes. The digest is taken as the output
// arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/KestrixDb.h"

class TMD5;

TKXReadResult InflateExactly(const std::uint8_t* Packed, std::size_t PackedSize, std::size_t Target,
                             std::vector<std::uint8_t>& Out, TMD5& Digest);
