#pragma once
// The warnings of single lines and of a file's bytes: what the compiler accepts on a line but ignores,
// and text that is no Shift-JIS.

#include <cstdint>
#include <string_view>

#include "check/findings.h"

struct Command;

// A script line that compiles: `stored` as in the file, `kept` as normalised, `dropped` the bytes the
// normalisation took from its start. Gives the line's command.
const Command* script_line_warnings(Findings& findings, std::int32_t line, std::string_view stored,
                                    std::string_view kept, std::size_t dropped);

// The values of a compiled line that its record reads back as other values (W003): `read_back` is the
// canonical line the decompiler reads from the record the line wrote.
void value_changes(Findings& findings, std::int32_t line, std::string_view stored, std::string_view kept,
                   std::size_t dropped, std::string_view read_back);

// The bytes of any input: invalid Shift-JIS (W008), a UTF-8 byte order mark or UTF-8 text (W009), and an
// upper-case extension in the path (W014).
void file_warnings(Findings& findings, std::string_view path, std::string_view bytes);

// The rows of a table that the reader reads (W010-W013).
void table_warnings(Findings& findings, std::string_view bytes);
