#include "decompile/decompile.h"

#include <algorithm>

#include "base/console.h"
#include "base/file_io.h"
#include "base/log.h"
#include "decompile/area_reader.h"
#include "decompile/script_reader.h"
#include "filter/filter_csv.h"
#include "script/pipeline.h"

std::string_view base_name(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Only the start of the base name counts, and case matters; directories and the extension play no
// part.
FileKind compiled_kind(std::string_view path) {
  return base_name(path).starts_with("area") ? FileKind::area : FileKind::script;
}

std::string source_file_name(std::string_view path, FileKind kind) {
  std::string_view name = base_name(path);
  // A dot at position 0 is not taken as an extension, so the name never becomes empty here.
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    name = name.substr(0, dot);
  }
  // The length test keeps a bare "area" whole: area12.dat gives 12.csv, but area.dat gives
  // area.csv.
  if (kind == FileKind::area && name.starts_with("area") && name.size() > 4) {
    name.remove_prefix(4);
  }
  return std::string(name) + (kind == FileKind::area ? ".csv" : ".txt");
}

Reading read_compiled(FileKind kind, std::span<const unsigned char> bytes) {
  return kind == FileKind::area ? read_area_file(bytes) : read_script_image(bytes);
}

std::string source_text(const Reading& reading, FileKind kind, std::string_view origin, bool lf) {
  const std::string_view end = lf ? "\n" : "\r\n";
  std::string text;
  if (kind == FileKind::script && !origin.empty()) {
    text += "// " + std::string(origin) + ", decompiled by evkit";
    text += end;
  }
  bool first_row = true;
  for (const ReadLine& line : reading.lines) {
    // Group headers carry no text and produce no row; the type they hold is already in each set's
    // row.
    if (line.text.empty()) {
      continue;
    }
    text.append(static_cast<std::size_t>(line.depth), '\t');
    text += line.text;
    // The first row is a set's, with three columns, so four commas put the origin in the seventh:
    // 5,0,1 becomes 5,0,1,,,,from and so on.
    if (kind == FileKind::area && first_row && !origin.empty()) {
      text += ",,,,from " + std::string(origin) + ", decompiled by evkit";
    }
    first_row = false;
    text += end;
  }
  return text;
}

Compiled compile_source(FileKind kind, std::span<const unsigned char> source) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  Compiled compiled;
  if (kind == FileKind::area) {
    FilterRun run;
    compiled.code = compile_filter_bytes(source, run, diag);
    compiled.ok = compiled.code == code::extraction_done;
    if (compiled.ok) {
      // Only the first area_image_length bytes are output, and they are copied because the run
      // ends with this block.
      compiled.bytes.assign(run.area_image.begin(), run.area_image.begin() + run.table.area_image_length);
    }
  } else {
    ScriptRun run(diag);
    Stream input = memory_input(source);
    compiled.ok = compile_script_stream(input, run);
    compiled.code = diag.stopped_with;
    if (compiled.ok) {
      compiled.bytes.assign(run.image.image_buffer.begin(),
                            run.image.image_buffer.begin() + run.image.image_length);
    }
  }
  // On failure the last logged line serves as the message, stripped of its line ends.
  if (!compiled.ok && diag.log.log_line_count > 0) {
    compiled.message = diag.log.line(diag.log.log_line_count - 1);
    while (!compiled.message.empty() &&
           (compiled.message.back() == '\n' || compiled.message.back() == '\r')) {
      compiled.message.pop_back();
    }
  }
  return compiled;
}

std::optional<Difference> first_difference(std::span<const unsigned char> expected,
                                           std::span<const unsigned char> got) {
  // The four-iterator form stops at the shorter range: if 8 bytes match a 10-byte expected file,
  // the offset is 8 and got is -1.
  const auto [in_expected, in_got] = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
  if (in_expected == expected.end() && in_got == got.end()) {
    return std::nullopt;
  }
  return Difference{.offset = static_cast<std::size_t>(in_expected - expected.begin()),
                    .expected = in_expected == expected.end() ? -1 : *in_expected,
                    .got = in_got == got.end() ? -1 : *in_got};
}

Decompiled decompile(FileKind kind, std::span<const unsigned char> bytes, std::string_view origin, bool lf) {
  const Reading reading = read_compiled(kind, bytes);
  if (!reading.ok()) {
    return {.error = reading.error};
  }
  Decompiled decompiled{.source = source_text(reading, kind, origin, lf)};
  // The text compiled includes the origin note and the chosen line ends, so the proof covers
  // exactly what is returned.
  const Compiled again = compile_source(kind, as_bytes(decompiled.source));
  if (!again.ok) {
    return {
        .error = ReadError{
            .offset = 0, .message = "its source does not compile (code " + std::to_string(again.code) + ")"}};
  }
  if (const std::optional<Difference> difference = first_difference(bytes, again.bytes)) {
    // Named by the line whose bytes differ first.
    std::string line = "the file's end";
    // An offset that no line covers, such as one past the last record, keeps the "file's end"
    // wording.
    for (const ReadLine& read : reading.lines) {
      if (difference->offset >= read.offset && difference->offset < read.offset + read.size) {
        line = read.text.empty() ? read.note : read.text;
      }
    }
    return {.error = ReadError{.offset = difference->offset,
                               .message = line + ": its source compiles to other bytes from here on"}};
  }
  return decompiled;
}
