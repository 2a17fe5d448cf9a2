#include "play/records.h"

#include <algorithm>

#include "decompile/area_reader.h"
#include "decompile/decompile.h"
#include "decompile/record_values.h"
#include "decompile/script_reader.h"
#include "decompile/source_listing.h"
#include "filter/filter_table.h"
#include "text/codec.h"

namespace {

// The row a record's bytes pick among the spellings of its opcode: the one its selector byte names.
const Command& row_of_record(std::span<const Command* const> rows, std::span<const unsigned char> image,
                             std::size_t at) {
  // The first spelling stands in whenever no row matches, so `rows` must not be empty.
  const Command& family = *rows.front();
  if (family.layout->shape == RecordShape::fade) {
    for (const Command* row : rows) {
      // A fade row answers to two bytes, its selector value and the one above: with a selector
      // value of 4, bytes 4 and 5 both pick it.
      if (image[at + 1] >= row->selector_value && image[at + 1] - row->selector_value <= 1) {
        return *row;
      }
    }
    return family;
  }
  // The selector can sit behind other fields, so the walk starts after the opcode byte and adds up
  // widths: behind one 2-byte field it is at `at` + 3.
  std::size_t place = at + 1;
  for (const FieldLayout& field : family.layout->field_list()) {
    if (field.source == FieldSource::selector) {
      const auto chosen = std::find_if(
          rows.begin(), rows.end(), [&](const Command* row) { return row->selector_value == image[place]; });
      return chosen == rows.end() ? family : **chosen;
    }
    place += field.width;
  }
  return family;
}

// The record at `at` of an image the decompiler's reader has proven, read through its layout; `at`
// moves behind it.
PlayRecord read_record(std::span<const unsigned char> image, std::size_t& at) {
  const Command& row = row_of_record(commands_with_opcode(image[at]), image, at);
  const std::size_t size = record_length(row, image.subspan(at));
  RecordValues values = record_values(row, image.subspan(at, size));
  PlayRecord record{.command = &row,
                    .offset = at,
                    .operand_is_flag = values.operand_is_flag,
                    .text = std::string(values.text),
                    .operands = values.operands,
                    .comparison = values.comparison};
  for (const ChoiceAnswer& answer : values.answers) {
    record.answers.push_back({.text = std::string(answer.text), .script = answer.script});
  }
  // The numbers of the line: none for a text, a choice or a condition, and none for DELIVERYITEMSUB's
  // form without parameters (its form byte 0).
  const RecordShape shape = row.layout->shape;
  const bool numbers = shape != RecordShape::message && shape != RecordShape::choice &&
                       shape != RecordShape::condition &&
                       (shape != RecordShape::delivery_item || image[at + 1] == 1);
  if (numbers) {
    record.parameters.assign(values.parameters.begin(),
                             values.parameters.begin() + row.layout->parameter_count);
  }
  // Moved last, because the offset, the slices and the form byte above are all counted from the
  // opcode.
  at += size;
  return record;
}

std::string problem_of(const ReadError& error) {
  return "offset " + std::to_string(error.offset) + ": " + cp932_to_utf8(error.message);
}

std::string compile_problem(const Compiled& compiled) {
  return "does not compile: " + cp932_to_utf8(compiled.message) + " (code " + std::to_string(compiled.code) +
         ")";
}

}  // namespace

PlayScript image_script(std::span<const unsigned char> image) {
  const Reading reading = read_script_image(image);
  if (!reading.ok()) {
    return {.problem = "cannot be read: " + problem_of(*reading.error)};
  }
  PlayScript script;
  // Records begin at offset 2 and follow each other without gaps. The loop has no bounds check of
  // its own and relies on the reading above having succeeded.
  std::size_t at = 2;
  while (at < image.size()) {
    script.records.push_back(read_record(image, at));
  }
  return script;
}

PlayScript source_script(std::span<const unsigned char> source) {
  const SourceListing listing = list_source(FileKind::script, source);
  if (!listing.compiled.ok) {
    return {.problem = compile_problem(listing.compiled)};
  }
  PlayScript script = image_script(listing.compiled.bytes);
  // Each record on the line whose bytes hold it.
  auto line = listing.lines.begin();
  // This counts on records and lines both rising in offset, so `line` is not reset. It stays put
  // after a match, as one line can hold several records: a line at offset 10 of size 6 takes those
  // at 10 and 13.
  for (PlayRecord& record : script.records) {
    while (line != listing.lines.end() &&
           !(line->compiled && record.offset >= line->offset && record.offset < line->offset + line->size)) {
      ++line;
    }
    if (line != listing.lines.end()) {
      record.line = static_cast<std::int32_t>(line->number);
    }
  }
  return script;
}

// group  +0 u8 trigger type; set  +2 u16 script ID  +4 u8 priority; filter  +0 u8 kind  +1, +3, +5 u16
PlayTable area_table(std::span<const unsigned char> area) {
  const Reading reading = read_area_file(area);
  if (!reading.ok()) {
    return {.problem = "cannot be read: " + problem_of(*reading.error)};
  }
  PlayTable table;
  std::int64_t type = 0;
  for (const ReadLine& line : reading.lines) {
    const std::size_t at = line.offset;
    if (line.text.empty()) {
      // A line without text is a group header, and its type holds for the sets that follow until
      // the next header.
      type = area[at];
    } else if (line.size == static_cast<std::size_t>(kSetHeaderSize)) {
      table.triggers.push_back(
          {.script = read_number(area, at + 2, 2, false), .trigger_type = type, .priority = area[at + 4]});
    } else {
      // A filter joins the set read last, so a set has to come before its filters.
      table.triggers.back().filters.push_back(
          {.kind = area[at],
           .values = {read_number(area, at + 1, 2, false), read_number(area, at + 3, 2, false),
                      read_number(area, at + 5, 2, false)}});
    }
  }
  return table;
}

PlayTable source_table(std::span<const unsigned char> source) {
  const Compiled compiled = compile_source(FileKind::area, source);
  if (!compiled.ok) {
    return {.problem = compile_problem(compiled)};
  }
  return area_table(compiled.bytes);
}
