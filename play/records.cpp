#include "play/records.h"

#include <algorithm>

#include "decompile/area_reader.h"
#include "decompile/decompile.h"
#include "decompile/script_reader.h"
#include "decompile/source_listing.h"
#include "filter/filter_table.h"
#include "text/codec.h"

namespace {

// A text field at `at`: u8 length + 1, the bytes, u8 0. Its text; `at` moves behind it.
std::string text_field(std::span<const unsigned char> image, std::size_t& at) {
  const std::size_t count = image[at];
  std::string text(reinterpret_cast<const char*>(image.data() + at + 1), count - 1);
  at += count + 1;
  return text;
}

// The row a record's bytes pick among the spellings of its opcode: the one its selector byte names.
const Command& row_of_record(std::span<const Command* const> rows, std::span<const unsigned char> image,
                             std::size_t at) {
  const Command& family = *rows.front();
  if (family.layout->shape == RecordShape::fade) {
    for (const Command* row : rows) {
      if (image[at + 1] >= row->selector_value && image[at + 1] - row->selector_value <= 1) {
        return *row;
      }
    }
    return family;
  }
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

// The record at `at` of an image the decompiler's reader has proven; `at` moves behind it.
PlayRecord read_record(std::span<const unsigned char> image, std::size_t& at) {
  const Command& row = row_of_record(commands_with_opcode(image[at]), image, at);
  PlayRecord record{.command = &row, .offset = at};
  const RecordLayout& layout = *row.layout;
  std::size_t place = at + 1;
  switch (layout.shape) {
    case RecordShape::message:
      record.text = text_field(image, place);
      break;
    case RecordShape::choice: {
      record.text = text_field(image, place);
      const std::size_t answers = image[place++];
      for (std::size_t i = 0; i < answers; ++i) {
        PlayAnswer answer{.text = text_field(image, place)};
        answer.script = read_number(image, place, 2, false);
        place += 2;
        record.answers.push_back(std::move(answer));
      }
      break;
    }
    case RecordShape::flag_arithmetic:
      // +1 u16 flag  +3 u8 operand kind  +4 u16 operand
      record.parameters = {read_number(image, at + 1, 2, false), read_number(image, at + 4, 2, false)};
      record.operand_is_flag = image[at + 3] == 1;
      place = at + 6;
      break;
    case RecordShape::condition:
      // +1 u8 left kind  +2 u8 right kind  +3 u8 comparison  +4 u16 left  +6 u16 right
      // +8 u8 left second  +9 u8 right second
      record.comparison = image[at + 3];
      for (std::size_t side = 0; side < 2; ++side) {
        record.operands[side] = {.kind = static_cast<PlayOperandKind>(image[at + 1 + side]),
                                 .value = read_number(image, at + 4 + 2 * side, 2, false),
                                 .second = image[at + 8 + side]};
      }
      place = at + 10;
      break;
    case RecordShape::fade:
      // The first field holds the first parameter plus the spelling's selector.
      record.parameters = {image[at + 1] - row.selector_value, image[at + 2], image[at + 3]};
      place = at + 4;
      break;
    case RecordShape::delivery_item:
      // +1 u8 form: 0 without parameters, 1 with them  +2 u16 first  +4 u8 second
      if (image[at + 1] == 1) {
        record.parameters = {read_number(image, at + 2, 2, false), image[at + 4]};
      }
      place = at + 5;
      break;
    default:
      record.parameters.resize(layout.parameter_count);
      for (const FieldLayout& field : layout.field_list()) {
        if (field.source == FieldSource::parameter) {
          record.parameters[field.parameter] = read_number(image, place, field.width, field.is_signed);
        }
        place += field.width;
      }
      break;
  }
  at = place;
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
      type = area[at];
    } else if (line.size == static_cast<std::size_t>(kSetHeaderSize)) {
      table.triggers.push_back(
          {.script = read_number(area, at + 2, 2, false), .trigger_type = type, .priority = area[at + 4]});
    } else {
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
