// evkit dump: a compiled file as one record (or table header) a line, with its offset and bytes; a
// script or table beside the bytes each of its lines compiles to.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "decompile/decompile.h"
#include "decompile/source_listing.h"
#include "kit/decompile_commands.h"
#include "kit/file_bytes.h"
#include "text/codec.h"

namespace {

constexpr std::size_t kBytesPerLine = 8;
// Two digits for each byte and a space between neighbours: 8 * 3 - 1 = 23 columns.
constexpr std::size_t kHexWidth = kBytesPerLine * 3 - 1;

// Aligns to the right. A text already as wide or wider is left whole, so a long offset shifts its
// line rather than losing digits.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.insert(0, width - text.size(), ' ');
  }
  return text;
}

// Lines of "offset  bytes  text": the bytes eight to a line, the text beside the first.
void print_bytes(KitIo& io, const std::string& head, std::span<const unsigned char> file, std::size_t offset,
                 std::size_t size, const std::string& text) {
  // The test for done == 0 gives a record of no bytes its one line, so its text is still seen. A
  // size of 10 gives two lines, of 8 and 2 bytes. The range from offset to offset + size must lie
  // within `file`, as subspan() does not check it.
  for (std::size_t done = 0; done == 0 || done < size; done += kBytesPerLine) {
    const std::size_t count = std::min(kBytesPerLine, size - done);
    const std::string hex = hex_bytes(file.subspan(offset + done, count));
    // Further lines put blanks in place of the head, which keeps the offsets in their column.
    io.out << (done == 0 ? head : std::string(head.size(), ' ')) << padded(std::to_string(offset + done), 6)
           << "  " << hex;
    if (done == 0 && !text.empty()) {
      // Fills a short row up to the full width: 2 bytes take 5 columns, so 18 blanks follow.
      io.out << std::string(kHexWidth - hex.size(), ' ') << "  " << text;
    }
    io.out << "\n";
  }
}

// run() sends a .txt or .csv file to dump_source(), which compiles it, and any other to
// dump_compiled(), which reads its records. Both print through print_bytes(), whose column widths
// the header lines must match.
class DumpCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "dump",
        "Lists a compiled file record by record (offset, bytes, the source line), or a script or table "
        "(.txt, .csv) line by line beside the bytes each line compiles to.");
    command->add_option("--kind", kind_, "script or area, instead of the kind the file's name gives")
        ->check(CLI::IsMember({"script", "area"}));
    command->add_option("FILE", file_, "The file")->required();
    return command;
  }

  int run(KitIo& io) override {
    std::error_code error;
    if (std::filesystem::is_directory(file_, error)) {
      io.err << "evkit: dump: " << file_ << ": a folder; dump lists one file, name it\n";
      return kExitUsage;
    }
    const WholeFile read = read_file_bytes(file_);
    if (!read.problem.empty()) {
      io.err << file_ << ": error: cannot read the file: " << read.problem << "\n";
      return kExitProblems;
    }
    const std::span<const unsigned char> bytes = as_bytes(read.bytes);
    if (file_.ends_with(".txt") || file_.ends_with(".csv")) {
      // --kind wins over the extension, but only for what the source is compiled as; whether the
      // file is a source at all depends on its name alone.
      const FileKind kind = kind_.empty() ? (file_.ends_with(".csv") ? FileKind::area : FileKind::script)
                                          : kind_for(kind_, file_);
      return dump_source(kind, bytes, io);
    }
    return dump_compiled(kind_for(kind_, file_), bytes, io);
  }

 private:
  int dump_compiled(FileKind kind, std::span<const unsigned char> bytes, KitIo& io) const {
    const Reading reading = read_compiled(kind, bytes);
    io.out << "offset  bytes                    " << (kind == FileKind::area ? "row" : "source") << "\n";
    // A script begins with two bytes that hold its length, shown as a line of their own. A file
    // too short to have them gets no such line.
    if (kind == FileKind::script && bytes.size() >= 2) {
      print_bytes(io, "", bytes, 0, 2, "(length " + std::to_string(read_number(bytes, 0, 2, false)) + ")");
    }
    for (const ReadLine& line : reading.lines) {
      // A record without source text shows its note in parentheses; the others are indented two
      // blanks for each level of depth.
      const std::string text =
          line.text.empty()
              ? "(" + line.note + ")"
              : std::string(2 * static_cast<std::size_t>(line.depth), ' ') + cp932_to_utf8(line.text);
      print_bytes(io, "", bytes, line.offset, line.size, text);
    }
    // Checked after the loop, so the lines read before the fault are listed before the error is
    // told.
    if (reading.error) {
      io.err << file_ << ":" << reading.error->offset << ": error: " << reading.error->message << "\n";
      return kExitProblems;
    }
    return kExitClean;
  }

  int dump_source(FileKind kind, std::span<const unsigned char> bytes, KitIo& io) const {
    const SourceListing listing = list_source(kind, bytes);
    if (!listing.compiled.ok) {
      io.err << file_ << ": error: does not compile: " << cp932_to_utf8(listing.compiled.message) << " [E"
             << listing.compiled.code << "]\n";
      return kExitProblems;
    }
    // The offsets in this listing are places in the compiled bytes, not in the source file.
    io.out << "line  offset  bytes                    source\n";
    for (const ListedLine& line : listing.lines) {
      const std::string head = padded(std::to_string(line.number), 4) + "  ";
      const std::string text = cp932_to_utf8(line.text);
      if (line.compiled) {
        print_bytes(io, head, listing.compiled.bytes, line.offset, line.size, text);
      } else {
        // A line that compiles to nothing has a dash in the offset column and blanks for its
        // bytes, so its text stays in line with the rest.
        io.out << head << padded("-", 6);
        if (!text.empty()) {
          io.out << "  " << std::string(kHexWidth, ' ') << "  " << text;
        }
        io.out << "\n";
      }
    }
    return kExitClean;
  }

  std::string kind_;
  std::string file_;
};

}  // namespace

std::unique_ptr<KitCommand> make_dump_command() { return std::make_unique<DumpCommand>(); }
