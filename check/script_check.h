#pragma once
// The checking road of event scripts.

#include <span>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "script/normalised_lines.h"

std::vector<Diagnostic> check_script(std::string_view path, std::span<const unsigned char> bytes,
                                     const CheckOptions& options);

// A kept line of a script after the checking road: whether it compiles once the lines with faults are
// taken out, and the bytes its records take in the image that the compiled lines make together.
struct CheckedLine {
  KeptLine kept;
  bool compiled = false;
  std::size_t offset = 0;  // of its first byte in the image
  std::size_t size = 0;
};

struct CheckedScript {
  std::vector<unsigned char> image;  // the records of the compiled lines behind the length header
  std::vector<CheckedLine> lines;    // every line the normalisation keeps, in order
};

// The lines of the script as the checking road leaves them; `bytes` must outlive the lines' views.
CheckedScript checked_lines(std::span<const unsigned char> bytes);
