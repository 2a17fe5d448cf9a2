#pragma once
// A compiled script read back, record by record, into the canonical source that compiles to it: the
// table's spelling, ", " between parameters, every number in decimal. A file that no script can produce
// (an unknown opcode, a truncated record, a length header that disagrees with the file, a selector byte
// outside its family, a value the encoder refuses, a record the compiler never lets stand where it
// stands) gives the offset and the reason instead.

#include <cstddef>
#include <span>

#include "decompile/reading.h"

struct Command;

Reading read_script_image(std::span<const unsigned char> image);

// The record at `at` of an image the compiler wrote, read back into the canonical line of `command`, the
// command whose line wrote it (so that a NAME line's record is read alone and an MSGN's with its MSG).
// The state the lines before left is not asked: the compiler has accepted the line.
ReadLine read_record(std::span<const unsigned char> image, std::size_t at, const Command& command);
