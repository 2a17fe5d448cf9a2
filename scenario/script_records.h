#pragma once
// The records of a script with the source places of the lines that write them, for sources and compiled
// files alike. A source goes through the checking road line by line: a line with a fault writes nothing
// and the lines after it compile as they would without it, so a file being edited still gives the
// records of its good lines. A compiled file is read back record by record, each record standing on its
// line of the canonical source. What a record says is read through its command's layout
// (decompile/record_values.h); where a parameter stands on its line, through the line's source form.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "decompile/reading.h"
#include "decompile/record_values.h"
#include "language/command_table.h"
#include "script/normalised_lines.h"
#include "text/source_text.h"

// A place in a file: 1-based line, 1-based column in characters, and the span's length in characters.
struct SourcePlace {
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::int32_t length = 0;
};

// The records one line writes (MSGN and BG2 write several) and what they say.
struct ScriptRecord {
  const Command* command = nullptr;  // the line's row
  std::size_t line = 0;              // into ScriptRecords::lines
  std::size_t offset = 0;            // of the first record's opcode in the image
  std::size_t size = 0;
  RecordValues values;
};

struct ScriptRecords {
  std::unique_ptr<const std::string> source;  // a compiled file's canonical source, which `lines` view
  std::vector<unsigned char> image;           // the records behind the length header
  std::vector<KeptLine> lines;                // every kept line; for a source, those with faults too
  std::vector<ScriptRecord> records;          // in the order of the image
  std::optional<ReadError> error;  // a compiled file that cannot be read to its end: the records before
};

// The records of a script's source. The lines view `bytes`, which must outlive them. `compiled`, when
// given, is what the compiler made of the bytes (their check's), which is then not made again.
ScriptRecords source_records(std::string_view bytes, const CompiledScript* compiled = nullptr);

// The records of a script's source that the compiler compiles whole, read from the compiler's own kept
// text and image, without the lines (`lines` is empty, and every record's `line` 0): what the records say,
// without the work of placing them. Nothing for a script the compiler stops on.
std::optional<ScriptRecords> compiled_records(std::string_view bytes);
// The same from what the compiler made of the script, kept by its check; given `keeps`, only the records
// of the commands it keeps are read.
std::optional<ScriptRecords> compiled_records(const CompiledScript& compiled,
                                              bool (*keeps)(const Command&) = nullptr);

// The records of a compiled script; its lines are those of its canonical source without a comment naming
// it (decompile.h's source_text with no origin): one line a record.
ScriptRecords image_records(std::span<const unsigned char> image);

// Bytes of a kept line's text.
struct TextSpan {
  std::size_t at = 0;
  std::size_t length = 0;
};

// Where the line's parameter `parameter` (from 0) stands: from its first byte that is no blank up to the
// comma that ends it (a comma inside quotes does not), without the blanks before that comma; nullopt
// when the line has no such parameter.
std::optional<TextSpan> parameter_span(std::string_view kept, std::size_t parameter);

// The numbers written on the line from the start of its parameter `parameter` on, in order: each run of
// digits outside quotes, with a sign right before it, except the digits that end a name before its
// "(" (ITEM1(n)).
std::vector<TextSpan> number_spans(std::string_view kept, std::size_t parameter);

// The span's place in the file, its columns in the characters of the file's encoding.
SourcePlace source_place(const KeptLine& line, TextSpan span,
                         SourceEncoding encoding = SourceEncoding::cp932);
