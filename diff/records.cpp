#include "diff/records.h"

#include "decompile/source_listing.h"
#include "text/codec.h"

namespace {

// The command a canonical script line spells: its first word.
const Command* spelled_command(std::string_view line) { return find_command(line.substr(0, line.find(' '))); }

// The records of what was read, numbered from 1 as the lines of the source that `evkit decompile
// --no-origin` writes (and git's textconv shows).
std::vector<DiffRecord> records_of(const Reading& reading, FileKind kind) {
  std::vector<DiffRecord> records;
  std::size_t line = 1;
  for (const ReadLine& read : reading.lines) {
    if (read.text.empty()) {
      continue;  // a group header: its sets carry its trigger type
    }
    records.push_back({.text = read.text,
                       .command = kind == FileKind::script ? spelled_command(read.text) : nullptr,
                       .line = line++,
                       .offset = read.offset,
                       .depth = read.depth});
  }
  return records;
}

}  // namespace

DiffSide read_diff_side(std::string shown, FileKind kind, bool source,
                        const std::optional<std::vector<unsigned char>>& bytes) {
  DiffSide side{.shown = std::move(shown), .kind = kind, .present = bytes.has_value()};
  if (!bytes) {
    return side;
  }
  if (!source) {
    const Reading reading = read_compiled(kind, *bytes);
    if (!reading.ok()) {
      side.problem =
          "offset " + std::to_string(reading.error->offset) + ": " + cp932_to_utf8(reading.error->message);
      return side;
    }
    side.records = records_of(reading, kind);
    return side;
  }
  const SourceListing listing = list_source(kind, *bytes);
  if (!listing.compiled.ok) {
    side.problem = "it does not compile (code " + std::to_string(listing.compiled.code) + ")" +
                   (listing.compiled.message.empty() ? "" : ": " + cp932_to_utf8(listing.compiled.message));
    return side;
  }
  side.records = records_of(read_compiled(kind, listing.compiled.bytes), kind);
  // Each record at the source line whose bytes hold its first byte; both run in the order of the file.
  auto listed = listing.lines.begin();
  for (DiffRecord& record : side.records) {
    while (listed != listing.lines.end() && !(listed->compiled && record.offset >= listed->offset &&
                                              record.offset < listed->offset + listed->size)) {
      ++listed;
    }
    record.line = listed == listing.lines.end() ? 0 : listed->number;
  }
  return side;
}
