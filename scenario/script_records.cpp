/*
 * Turns a script, given as source text or as a compiled image, into records that each tie a
 * command row to a byte range of the image and the values read there. Source goes through the line
 * checker or the whole compiler, or comes from a compile already made, while an image is first
 * read back into canonical source. Whichever way is taken, the values are read from the image that
 * the result itself holds. The span functions look only at a kept line's text, and source_place
 * turns their spans into columns of the stored line.
 */
#include "scenario/script_records.h"

#include "base/console.h"
#include "base/numbers.h"
#include "check/script_check.h"
#include "decompile/decompile.h"
#include "decompile/script_reader.h"
#include "script/pipeline.h"
#include "text/codec.h"

namespace {

std::string_view command_name(std::string_view kept) { return kept.substr(0, kept.find(' ')); }

// Where the parameters of a kept line begin: behind the name and its blanks.
std::size_t parameters_start(std::string_view kept) {
  std::size_t at = command_name(kept).size();
  while (at < kept.size() && kept[at] == ' ') {
    ++at;
  }
  return at;
}

bool is_sign(char c) { return c == '-' || c == '+'; }

// The records of a script the compiler compiled whole, from its kept text (each line ending in LF, one
// more LF at the end) and its image, whose records each kept line writes behind the last line's; given
// `keeps`, only those of the commands it keeps. Nothing unless the lines cover the image exactly.
std::optional<ScriptRecords> records_of_kept_text(std::string_view text,
                                                  std::vector<unsigned char> kept_image,
                                                  bool (*keeps)(const Command&)) {
  ScriptRecords records;
  records.image = std::move(kept_image);
  const std::span<const unsigned char> image(records.image);
  std::size_t offset = kImageHeaderLength;
  // The last LF only closes the text and is no empty line: in "NONE\nADV\n\n" (10 bytes) the LF at
  // 9 fails end + 1 < 10 and ends the loop after two lines.
  for (std::size_t at = 0, end = text.find('\n'); end != std::string_view::npos && end + 1 < text.size();
       at = end + 1, end = text.find('\n', at)) {
    const std::string_view kept = text.substr(at, end - at);
    const Command* command = find_command(command_name(kept));
    if (command == nullptr || offset >= image.size()) {
      return std::nullopt;
    }
    const std::size_t size = record_length(*command, image.subspan(offset));
    if (size != 0 && (keeps == nullptr || keeps(*command))) {
      records.records.push_back({.command = command,
                                 .line = 0,
                                 .offset = offset,
                                 .size = size,
                                 .values = record_values(*command, image.subspan(offset, size))});
    }
    // The offset also moves past records that `keeps` leaves out; otherwise every later line would
    // be read at the wrong bytes.
    offset += size;
  }
  if (offset != image.size()) {
    return std::nullopt;
  }
  return records;
}

}  // namespace

ScriptRecords source_records(std::string_view bytes, const CompiledScript* compiled) {
  CheckedScript checked = checked_lines(as_bytes(bytes), compiled);
  ScriptRecords records;
  records.image = std::move(checked.image);
  for (CheckedLine& line : checked.lines) {
    if (line.compiled && line.size != 0) {
      const Command* command = find_command(command_name(line.kept.text));
      records.records.push_back(
          {.command = command,
           .line = records.lines.size(),
           .offset = line.offset,
           .size = line.size,
           .values = record_values(*command, std::span(records.image).subspan(line.offset, line.size))});
    }
    // Pushed after the record, which took lines.size() as the index this line gets here. Lines
    // without a record are pushed as well.
    records.lines.push_back(std::move(line.kept));
  }
  return records;
}

std::optional<ScriptRecords> compiled_records(std::string_view bytes) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  ScriptRun run(diag);
  Stream input = memory_input(as_bytes(bytes));
  if (!compile_script_stream(input, run)) {
    return std::nullopt;
  }
  // Only the first image_length bytes count as the image; with more, the final length test would
  // fail.
  const auto begin = run.image.image_buffer.begin();
  return records_of_kept_text(run.source.text(), {begin, begin + run.image.image_length}, nullptr);
}

std::optional<ScriptRecords> compiled_records(const CompiledScript& compiled, bool (*keeps)(const Command&)) {
  return records_of_kept_text(compiled.text, compiled.image, keeps);
}

ScriptRecords image_records(std::span<const unsigned char> image) {
  const Reading reading = read_script_image(image);
  ScriptRecords records;
  records.error = reading.error;
  records.image.assign(image.begin(), image.end());
  // The string lives on the heap because the lines view it: moving the result moves only the
  // pointer, whereas moving a short std::string would relocate its characters.
  auto source = std::make_unique<std::string>(source_text(reading, FileKind::script, "", false));
  const std::vector<StoredLine> stored = stored_lines(*source);
  for (std::size_t i = 0; i < reading.lines.size(); ++i) {
    const ReadLine& read = reading.lines[i];
    // The depth is the number of bytes in front of the text on its stored line; source_place adds
    // it back to reach the stored position.
    const auto dropped = static_cast<std::size_t>(read.depth);
    const Command* command = find_command(command_name(read.text));
    records.records.push_back(
        {.command = command,
         .line = i,
         .offset = read.offset,
         .size = read.size,
         .values = record_values(*command, std::span(records.image).subspan(read.offset, read.size))});
    records.lines.push_back({.line = static_cast<std::int32_t>(i + 1),
                             .stored = stored[i].text,
                             .text = read.text,
                             .dropped = dropped});
  }
  records.source = std::move(source);
  return records;
}

std::optional<TextSpan> parameter_span(std::string_view kept, std::size_t parameter) {
  std::size_t start = parameters_start(kept);
  if (start == kept.size()) {
    return std::nullopt;
  }
  bool quoted = false;
  std::size_t place = 0;
  // The walk runs one step past the last byte, so the line's end closes a parameter as a comma
  // does. In "ITEM 5,  2 , -3" parameter 1 starts at 9, its comma is at 11 and the blank is cut,
  // giving {9, 1}. An empty parameter gives length 0, not nullopt.
  for (std::size_t i = start; i <= kept.size(); ++i) {
    if (i < kept.size() && kept[i] == '"') {
      quoted = !quoted;
    }
    if (i == kept.size() || (kept[i] == ',' && !quoted)) {
      if (place == parameter) {
        std::size_t end = i;
        while (end > start && kept[end - 1] == ' ') {
          --end;
        }
        return TextSpan{start, end - start};
      }
      ++place;
      start = i + 1;
      while (start < kept.size() && kept[start] == ' ') {
        ++start;
      }
    }
  }
  return std::nullopt;
}

std::vector<TextSpan> number_spans(std::string_view kept, std::size_t parameter) {
  std::vector<TextSpan> numbers;
  const std::optional<TextSpan> first = parameter_span(kept, parameter);
  if (!first) {
    return numbers;
  }
  bool quoted = false;
  for (std::size_t i = first->at; i < kept.size();) {
    if (kept[i] == '"') {
      quoted = !quoted;
    }
    if (quoted || !is_digit(kept[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < kept.size() && is_digit(kept[end])) {
      ++end;
    }
    // In "IF (ITEM1(4) == -3)" the 1 is skipped because "(" follows it, and the spans are {10, 1}
    // for 4 and {16, 2} for -3.
    if (end == kept.size() || kept[end] != '(') {
      const std::size_t begin = i > first->at && is_sign(kept[i - 1]) ? i - 1 : i;
      numbers.push_back({begin, end - begin});
    }
    i = end;
  }
  return numbers;
}

SourcePlace source_place(const KeptLine& line, TextSpan span, SourceEncoding encoding) {
  const std::size_t stored_at = line.dropped + span.at;
  // Both ends are counted in characters from the start of the stored line, so a double-byte
  // character in the span adds one to the length.
  const std::int32_t column = source_columns(line.stored, stored_at, encoding) + 1;
  const std::int32_t end = source_columns(line.stored, stored_at + span.length, encoding) + 1;
  return {line.line, column, end - column};
}
