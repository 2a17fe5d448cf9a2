#include "decompile/source_listing.h"

#include <string_view>

#include "base/console.h"
#include "base/file_io.h"
#include "base/log.h"
#include "decompile/area_reader.h"
#include "script/compiler.h"
#include "script/normalise.h"

namespace {

// The lines of a source as the compiler reads it: CR LF as LF, nothing after a byte 0x1A, and only the
// lines that end in LF (a text without any LF is one line).
std::vector<std::string> source_lines(std::span<const unsigned char> source) {
  std::string text;
  for (std::size_t i = 0; i < source.size() && source[i] != 0x1A; ++i) {
    if (!(source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')) {
      text += static_cast<char>(source[i]);
    }
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() && !text.empty()) {
    lines.push_back(text);
  }
  return lines;
}

// Whether the normalisation keeps the line: it holds a byte other than a blank or tab before any
// comment. Quotes open on an earlier line carry over, and inside them "//" is no comment.
bool kept_line(std::string_view line, bool& inside_quotes) {
  bool kept = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!inside_quotes && line.substr(i, 2) == "//") {
      break;
    }
    if (line[i] == '"') {
      inside_quotes = !inside_quotes;
    }
    kept = kept || (line[i] != ' ' && line[i] != '\t');
  }
  return kept;
}

// Each kept line's bytes, compiled line by line as the line compiler does.
std::vector<std::size_t> script_line_sizes(std::span<const unsigned char> source) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  ScriptRun run(diag);
  Stream input = memory_input(source);
  normalise_stream(input, file_size(input), run);
  run.image.image_length = 2;
  run.image.write_position = 2;
  std::vector<std::size_t> sizes;
  const std::string_view text = run.source.text();
  std::size_t start = 0;
  for (std::int32_t i = 0; i < run.source.normalised_line_count; ++i) {
    const std::int32_t before = run.image.image_length;
    if (report_code(diag, compile_line(text.substr(start), run))) {
      break;
    }
    sizes.push_back(static_cast<std::size_t>(run.image.image_length - before));
    start = text.find('\n', start) + 1;
  }
  return sizes;
}

void list_script(std::span<const unsigned char> source, SourceListing& listing) {
  const std::vector<std::size_t> sizes = script_line_sizes(source);
  std::size_t next = 0;
  std::size_t offset = 2;
  bool inside_quotes = false;
  for (const std::string& line : source_lines(source)) {
    ListedLine listed{.number = listing.lines.size() + 1, .text = line};
    if (kept_line(line, inside_quotes) && next < sizes.size()) {
      listed.compiled = true;
      listed.offset = offset;
      listed.size = sizes[next++];
      offset += listed.size;
    }
    listing.lines.push_back(std::move(listed));
  }
}

// Script rows take their set (and the header of the group they begin), filter rows their filter.
void list_table(std::span<const unsigned char> source, SourceListing& listing) {
  const Reading reading = read_area_file(listing.compiled.bytes);
  std::size_t next = 0;
  for (const std::string& line : source_lines(source)) {
    ListedLine listed{.number = listing.lines.size() + 1, .text = line};
    if (!line.empty() && next < reading.lines.size()) {
      listed.compiled = true;
      listed.offset = reading.lines[next].offset;
      if (line.front() != ',' && reading.lines[next].text.empty()) {
        ++next;  // the group header goes with the row that begins the group
      }
      listed.size = reading.lines[next].offset + reading.lines[next].size - listed.offset;
      ++next;
    }
    listing.lines.push_back(std::move(listed));
  }
}

}  // namespace

SourceListing list_source(FileKind kind, std::span<const unsigned char> source) {
  SourceListing listing{.compiled = compile_source(kind, source)};
  if (listing.compiled.ok) {
    if (kind == FileKind::area) {
      list_table(source, listing);
    } else {
      list_script(source, listing);
    }
  }
  return listing;
}
