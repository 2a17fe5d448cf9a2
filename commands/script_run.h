#pragma once
// The state of one script's compilation, handed to every stage and encoder.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/log.h"
#include "base/memory.h"
#include "commands/image.h"
#include "language/command_table.h"

struct CompilerFlags {
  std::uint8_t inside_quotes = 0;  // normalisation: an odd number of double quotes lies behind
  std::uint8_t after_goto = 0;     // a GOTO has compiled: no command may follow
  std::uint8_t adv_mode = 0;       // an ADV has compiled
  std::uint8_t delivery_select_active = 0;
  std::int32_t if_count = 0;
  std::int32_t endif_count = 0;

  bool operator==(const CompilerFlags&) const = default;
};

struct NormalisedSource {
  // The kept lines, each ending in LF, then one more LF and a NUL.
  std::vector<char, LargeBufferAllocator<char>> normalised_text;
  std::int32_t normalised_line_count = 0;

  // The text up to, not including, its closing NUL.
  std::string_view text() const {
    return normalised_text.empty() ? std::string_view()
                                   : std::string_view(normalised_text.data(), normalised_text.size() - 1);
  }
};

struct ScriptRun {
  explicit ScriptRun(Diagnostics& diagnostics) : diag(diagnostics) {}

  Diagnostics& diag;
  NormalisedSource source;
  ScriptImage image;
  CompilerFlags flags;
  VariantSelectors selectors;
  // What the last refused line's encoder refused; its `at` counts from `failure_text` until the line
  // compiler places it on the line (compile_line).
  Failure failure;
  const char* failure_text = nullptr;
};
