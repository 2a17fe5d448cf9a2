#include "kit/language_reference.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "check/own_errors.h"
#include "check/warnings.h"
#include "filter/filter_table.h"
#include "language/command_table.h"

namespace {

constexpr std::string_view kIntroduction = R"(# The event script language

This reference is generated from the compiler's command table by `evkit docs` (the build target `docs`
writes this file; a test fails when it is out of date). Do not edit it by hand.

## How a line is written

- One command per line: its name exactly as spelled below, in capitals (`msg` is no command: 239), then
  blanks, then the parameters.
- Parameters are separated by **commas**; blanks may stand before and after a comma (`CHILR 45, 2`).
  Blanks alone do not separate parameters: `FLASH 2 1` is refused (190).
- Numbers are decimal. Each parameter's row below says what the compiler accepts: *refused with N* means
  the line stops the compilation with code N; *kept as its low N bits* means a larger number is cut
  without a message (300 in an 8-bit field is 44, 65536 in a 16-bit field is 0). A parameter that must
  be a number and begins with anything but a digit (a sign, a letter, nothing) is refused, with the
  command's own code, unless its row allows a sign.
- Texts stand in double quotes. A `#` anywhere inside quotes is refused (116); outside quotes an
  undefined `#` code is refused (117), and so is a full-width space (115).
- `//` begins a comment that runs to the end of the line. Leading blanks and tabs are dropped, so the
  lines of an IF block may be indented; a line that holds only blanks and a comment is no line.
- Commands marked *needs ADV* are refused with 152 before the script's first `ADV`.
- No command may follow a `GOTO` (310). The numbers of `IF` and `ENDIF` lines must agree (209).
- A compiled script holds at most 65535 bytes; its records carry no length of their own, so every
  record's layout below is what a reader of the file follows.

A compiled script `N.dat` is a 2-byte header holding the file's length (little-endian, the header
included), then one record per command line, in the order of the lines. Every multi-byte field is
little-endian; `u8`, `u16` and `u32` are unsigned, `i8` and `i32` signed.

## Commands
)";

constexpr std::string_view kTables = R"(
## Trigger-filter tables

A table (`N.csv`, Shift-JIS, one row per line) becomes the area filter file `areaN.dat`. Columns are
separated by commas; only the first six columns of a row are read, so a seventh may hold a comment.

- A **script row** begins with anything but a comma: `script ID, trigger type, priority`.
  - script ID: kept as its low 16 bits.
  - trigger type: 0 to 9, refused with 290 outside; the rows must come in ascending trigger type
    (equal types may follow each other), a lower one is refused with 106.
  - priority: its low 16 bits, then clamped: above 255 it becomes 255, with a line in the log.
- A **filter row** begins with a comma: `, kind, first, second, third`; it belongs to the script row
  above it. The kind is kept as its low 8 bits, the three values as their low 16 bits; an empty fourth
  or fifth column is refused with 108.
- An empty row is skipped. The first row must be a script row (107). At most 255 filter rows follow
  one script row (291), and a table holds at most 65535 script rows (292).

The area filter file holds one group per trigger type used, in ascending type, and nothing else:

| Offset | Width | Field |
|---|---|---|
| group +0 | u8 | trigger type |
| group +1 | u32 | block size: 7 + the sizes of its sets |
| group +5 | u16 | number of sets: the script rows of this type |
| group +7 | | the sets, in the order of their rows |
| set +0 | u16 | set size: 6 + 7 x the number of filters |
| set +2 | u16 | script ID |
| set +4 | u8 | priority |
| set +5 | u8 | number of filters |
| set +6 | | the filters, in the order of their rows |
| filter +0 | u8 | kind |
| filter +1 | u16 | first value |
| filter +3 | u16 | second value |
| filter +5 | u16 | third value |
)";

// The pieces one after another (appended, since GCC 12 warns falsely about a literal + a string).
template <typename... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string text;
  (text += ... += pieces);
  return text;
}

std::string type_name(const FieldLayout& field) {
  return cat(field.is_signed ? "i" : "u", std::to_string(8 * field.width));
}

// What the compiler does with a parameter: the field it goes into decides.
std::string accepted(const FieldLayout& field) {
  if (field.conversion == Conversion::low_bits) {
    return cat("any number: kept as its low ", std::to_string(8 * field.width), " bits");
  }
  const std::string range = cat(std::to_string(field.min), " to ", std::to_string(field.max));
  if (field.below != 0 && field.below == field.above) {
    return cat(range, "; refused with ", std::to_string(field.above), " outside");
  }
  if (field.below != 0) {
    return cat(range, "; refused with ", std::to_string(field.below), " below, ", std::to_string(field.above),
               " above");
  }
  return cat(range, "; refused with ", std::to_string(field.above), " above");
}

std::string field_text(const FieldLayout& field, std::span<const Command* const> family) {
  if (field.source == FieldSource::constant) {
    return cat(std::to_string(field.value), " (", field.name, ")");
  }
  if (field.source != FieldSource::selector) {
    return std::string(field.name);
  }
  std::string text = cat(field.name, ":");
  for (const Command* spelling : family) {
    text += cat(" ", spelling->spelling, " ", std::to_string(spelling->selector_value),
                spelling == family.back() ? "" : ",");
  }
  return text;
}

void write_parameters(std::string& out, const RecordLayout& layout) {
  if (layout.parameter_count == 0) {
    return;
  }
  out += "\n| Parameter | Meaning | Accepted |\n|---|---|---|\n";
  for (std::size_t i = 0; i < layout.parameter_count; ++i) {
    std::string accepts = "see below";
    for (const FieldLayout& field : layout.field_list()) {
      if (field.source == FieldSource::parameter && field.parameter == i) {
        accepts = accepted(field);
      }
    }
    out += cat("| ", layout.parameters[i].name, " | ", layout.parameters[i].meaning, " | ", accepts, " |\n");
  }
}

void write_record(std::string& out, const Command& row, std::span<const Command* const> family) {
  const RecordLayout& layout = *row.layout;
  if (layout.shape == RecordShape::no_record) {
    out += "\nNo record: the line is always refused.\n";
    return;
  }
  const std::int32_t size = record_size(layout);
  out += size == 0 ? std::string("\nRecord, its size set by its texts:\n")
                   : cat("\nRecord, ", std::to_string(size), size == 1 ? " byte:\n" : " bytes:\n");
  out += "\n| Offset | Width | Field |\n|---|---|---|\n";
  const bool own_opcode =
      layout.shape != RecordShape::background_change && layout.shape != RecordShape::name_and_message;
  out += own_opcode ? cat("| +0 | u8 | ", std::to_string(opcode(row.id)), " (the opcode) |\n")
                    : std::string("| +0 | u8 | the first record's opcode, see below |\n");
  std::size_t offset = 1;
  for (const FieldLayout& field : layout.field_list()) {
    out +=
        cat("| +", std::to_string(offset), " | ", type_name(field), " | ", field_text(field, family), " |\n");
    offset += field.width;
  }
  if (!layout.notes.empty()) {
    out += cat("\n", layout.notes, "\n");
  }
}

void write_family(std::string& out, std::span<const Command* const> family) {
  const Command& row = *family.front();
  const RecordLayout& layout = *row.layout;
  out += "\n### ";
  for (const Command* spelling : family) {
    out += cat("`", spelling->spelling, "`", spelling == family.back() ? "" : ", ");
  }
  std::string synopsis(layout.synopsis);
  synopsis.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(synopsis.front())));
  out += cat("\n\n", synopsis, ".", row.needs_adv ? " *Needs ADV.*" : "", "\n\n`");
  if (layout.form.empty()) {
    out += row.spelling;
    for (std::size_t i = 0; i < layout.parameter_count; ++i) {
      out += cat(i == 0 ? " " : ", ", layout.parameters[i].name);
    }
  } else {
    out += layout.form;
  }
  out += "`\n";
  write_parameters(out, layout);
  write_record(out, row, family);
}

// The rows around `row` that share its number and layout.
std::vector<const Command*> family_of(std::span<const Command> rows, std::size_t row) {
  std::size_t first = row;
  while (first > 0 && rows[first - 1].id == rows[row].id && rows[first - 1].layout == rows[row].layout) {
    --first;
  }
  std::vector<const Command*> family;
  for (std::size_t next = first;
       next < rows.size() && rows[next].id == rows[row].id && rows[next].layout == rows[row].layout; ++next) {
    family.push_back(&rows[next]);
  }
  return family;
}

void write_warnings(std::string& out) {
  out +=
      "\n## Warnings\n\nWhat the compiler accepts but changes, drops or cannot connect: `evkit check` and "
      "`evkit build` tell each with its code, at the exact column, and with what the game gets instead. "
      "`-WNAME` turns one on, `-Wno-NAME` off (a name or a code), `-Werror` makes them fail the run "
      "(`-Werror=NAME` one of them, `-Wno-error=NAME` keeps one a warning); an `evkit.toml` sets the same "
      "under `[warnings]`, and `// evkit: ignore CODE` at the end of a line silences one there. W020 and "
      "above look at the files together, when a folder is given.\n\n"
      "| Code | Name | On by default | What it tells |\n|---|---|---|---|\n";
  for (const WarningKind& kind : warning_kinds()) {
    out += cat("| ", kind.code, " | `", kind.name, "` | ", kind.on_by_default ? "yes" : "no", " | ",
               kind.help, " |\n");
  }
  out +=
      "\n## Errors of evkit's own\n\nWhat the inputs break together, which no run of the compiler on one "
      "file "
      "sees: `evkit check`, `evkit build` and the language server tell each at every input involved, naming "
      "them all, and `evkit build` builds none of those inputs. No setting turns one off; a setting that "
      "still names `output-collision` or W021, a warning until it became K001, is taken with no effect, and "
      "a note "
      "says so.\n\n| Code | Name | What it tells |\n|---|---|---|\n";
  for (const OwnErrorKind& kind : own_error_kinds()) {
    out += cat("| ", kind.code, " | `", kind.name, "` | ", kind.help, " |\n");
  }
}

}  // namespace

std::string command_reference(const Command& command) {
  const std::span<const Command> rows = command_table();
  std::string out;
  write_family(out, family_of(rows, static_cast<std::size_t>(&command - rows.data())));
  return out;
}

std::string language_reference() {
  std::string out(kIntroduction);
  const std::span<const Command> rows = command_table();
  out += "\n| Spelling | Number | What it does |\n|---|---|---|\n";
  for (const Command& row : rows) {
    out +=
        cat("| `", row.spelling, "` | ", std::to_string(opcode(row.id)), " | ", row.layout->synopsis, " |\n");
  }
  // One section per run of rows that share their number and layout.
  for (std::size_t first = 0; first < rows.size();) {
    std::vector<const Command*> family;
    std::size_t next = first;
    while (next < rows.size() && rows[next].id == rows[first].id && rows[next].layout == rows[first].layout) {
      family.push_back(&rows[next++]);
    }
    write_family(out, family);
    first = next;
  }
  out += kTables;
  write_warnings(out);
  return out;
}
