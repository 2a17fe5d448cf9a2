#pragma once
// The first pass over an event script: only the lines that carry a command are kept, without comments,
// leading blanks and blank lines, with tabs outside quoted strings turned into blanks, each ending in LF.

#include <cstdint>
#include <span>

#include "base/file_io.h"
#include "commands/script_run.h"

// Fills run.source from the text as read_text stored it (`source` is the file's size in bytes: the text,
// then filler). Returns 9, or 115 for a full-width space and 117 for a "#" code outside quoted strings.
MessageCode normalise_source(std::span<const unsigned char> source, std::int32_t source_newline_count,
                             ScriptRun& run);

// The same pass over a text read block by block from the input stream (of `source_length` bytes), as if
// read_text had stored it whole: only the lines before the last LF are kept, and a text without LF is
// looked at in its first byte. `block_size` is the raw bytes read at a time.
MessageCode normalise_stream(Stream& input, std::int32_t source_length, ScriptRun& run,
                             std::size_t block_size = kTextBlockSize);

// Flips inside_quotes and returns its new value.
std::uint8_t toggle_quote(CompilerFlags& flags);
