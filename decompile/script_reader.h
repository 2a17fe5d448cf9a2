#pragma once
// A compiled script read back, record by record, into the canonical source that compiles to it: the
// table's spelling, ", " between parameters, every number in decimal. A file that no script can produce
// (an unknown opcode, a truncated record, a length header that disagrees with the file, a selector byte
// outside its family, a value the encoder refuses, a record the compiler never lets stand where it
// stands) gives the offset and the reason instead.

#include <span>

#include "decompile/reading.h"

Reading read_script_image(std::span<const unsigned char> image);
