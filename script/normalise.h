#pragma once
// The first pass over an event script: only the lines that carry a command are kept, without comments,
// leading blanks and blank lines, with tabs outside quoted strings turned into blanks, each ending in LF.

#include <cstdint>
#include <span>

#include "script/script_run.h"

// Fills run.source from the text as read_text stored it (`source` is the file's size in bytes: the text,
// then filler). Returns 9, or 115 for a full-width space and 117 for a "#" code outside quoted strings.
MessageCode normalise_source(std::span<const unsigned char> source, std::int32_t source_newline_count,
                             ScriptRun& run);

// Flips inside_quotes and returns its new value.
std::uint8_t toggle_quote(CompilerFlags& flags);
