#pragma once
// Walkers that check a written file against its format without knowing how it was made: the compiled
// script by its records' opcode layouts, the area filter file by its size fields. Each walk must land
// exactly on the file's end. The layouts are written down here a second time, from the record tables,
// so that the walkers stay an independent judge of the encoders.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ScriptWalk {
  std::string error;                  // empty when the image is well formed
  std::vector<std::uint8_t> opcodes;  // every record's opcode, in order

  bool ok() const { return error.empty(); }
};

// A compiled script: the 2-byte header holds the image's length, then records, each laid out by its
// opcode (MSG and SELECT sized by their count bytes), up to exactly the end. Fields whose values the
// layout fixes (text terminators, answer counts, selector and kind bytes) are checked too.
ScriptWalk walk_script_image(std::span<const unsigned char> image);

struct AreaWalk {
  std::string error;  // empty when the file is well formed
  std::int32_t groups = 0;
  std::int32_t sets = 0;
  std::int32_t filters = 0;

  bool ok() const { return error.empty(); }
};

// An area filter file: trigger groups in ascending type, each of exactly its block size, holding
// exactly its number of sets, each of exactly 6 + 7 x its filter count bytes, up to exactly the end.
AreaWalk walk_area_file(std::span<const unsigned char> file);
