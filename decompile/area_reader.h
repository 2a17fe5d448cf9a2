#pragma once
// An area filter file read back into the rows of its table: one script row per filter set and one
// filter row per filter, in the order of the file. A file that no table can produce (a truncated
// header, a size field that disagrees with what it holds, trigger types that do not ascend or lie
// outside 0 to 9, a group without sets) gives the offset and the reason instead.

#include <span>

#include "decompile/reading.h"

Reading read_area_file(std::span<const unsigned char> file);
