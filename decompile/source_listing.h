#pragma once
// A source beside the bytes it compiles to, line by line, as an assembler lists its input: each line of
// a script or row of a table with the offset and size of what it put into the compiled file.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "decompile/decompile.h"

struct ListedLine {
  std::size_t number = 0;  // from 1
  std::string text{};      // CP932, without its line end
  bool compiled = false;   // false for a line that compiles to nothing (a comment, a blank line)
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct SourceListing {
  Compiled compiled{};  // the whole file's compilation; the lines are listed only when it succeeds
  std::vector<ListedLine> lines{};
};

SourceListing list_source(FileKind kind, std::span<const unsigned char> source);
