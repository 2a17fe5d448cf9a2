// evkit roundtrip: compiled files (or, with --source, scripts and tables) through the decompiler and the
// compiler in memory, compared byte for byte, many files at a time.

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <vector>

#include "decompile/decompile.h"
#include "kit/decompile_commands.h"
#include "kit/file_bytes.h"

namespace {

// The values index the tally in `run`, so their order decides which number the summary prints
// where: 0 identical, 1 differs, 2 refused, 3 not_compiled. A new value needs a larger array
// there.
enum class Outcome : std::uint8_t { identical, differs, refused, not_compiled };

struct FileResult {
  Outcome outcome = Outcome::identical;
  std::string line{};  // what is printed for the file; empty when it is identical
};

// A negative value means that one side has no byte at the offset, so two byte runs of unequal
// length can be told apart in words too.
std::string byte_text(int byte) {
  if (byte < 0) {
    return "nothing (the end)";
  }
  const unsigned char value = static_cast<unsigned char>(byte);
  return "0x" + hex_bytes(std::span(&value, 1));
}

std::string offset_prefix(const std::string& path, std::size_t offset) {
  return path + ":" + std::to_string(offset) + ": ";
}

// A compiled file's bytes against what the source read back from them compiles to.
FileResult compare_compiled(const std::string& path, FileKind kind, std::span<const unsigned char> bytes) {
  const Reading reading = read_compiled(kind, bytes);
  if (!reading.ok()) {
    return {Outcome::refused,
            offset_prefix(path, reading.error->offset) + "refused: " + reading.error->message};
  }
  const std::string source = source_text(reading, kind, base_name(path), false);
  const Compiled again = compile_source(kind, as_bytes(source));
  // Source read back from compiled bytes that fails to compile counts as `differs`; `not_compiled`
  // is kept for the sources the user gave, in `round_trip`.
  if (!again.ok) {
    return {Outcome::differs,
            path + ": differs: its source does not compile (code " + std::to_string(again.code) + ")"};
  }
  // Only the first difference is told: `expected` is the byte of the input, `got` the byte of the
  // second compilation.
  if (const std::optional<Difference> difference = first_difference(bytes, again.bytes)) {
    return {Outcome::differs, offset_prefix(path, difference->offset) + "differs: the file has " +
                                  byte_text(difference->expected) + ", its source compiles to " +
                                  byte_text(difference->got)};
  }
  // A default result is `identical` with an empty line, so `run` counts the file but prints
  // nothing for it.
  return {};
}

FileResult round_trip(const std::string& path, bool from_source) {
  const WholeFile read = read_file_bytes(path);
  if (!read.problem.empty()) {
    return {Outcome::refused, path + ": refused: cannot read the file: " + read.problem};
  }
  // Sources are turned away by their ending before their text could be read as compiled bytes. The
  // test is case-sensitive.
  if (!from_source && (path.ends_with(".txt") || path.ends_with(".csv"))) {
    return {Outcome::refused,
            path + ": refused: a source, not a compiled file (--source round-trips sources)"};
  }
  const std::span<const unsigned char> bytes = as_bytes(read.bytes);
  if (!from_source) {
    return compare_compiled(path, compiled_kind(path), bytes);
  }
  // Any ending but ".csv" is compiled as a script.
  const FileKind kind = path.ends_with(".csv") ? FileKind::area : FileKind::script;
  const Compiled compiled = compile_source(kind, bytes);
  if (!compiled.ok) {
    return {Outcome::not_compiled, path + ": does not compile (code " + std::to_string(compiled.code) + ")"};
  }
  // The span passed on points into `compiled`, which has to live until the comparison returns.
  return compare_compiled(path, kind, compiled.bytes);
}

class RoundtripCommand final : public KitCommand {
 public:
  // The options are bound to the members by reference, so this object has to outlive the parsing
  // of the command line, which fills them before `run`.
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "roundtrip",
        "Decompiles each compiled file in memory, compiles the source again and compares the bytes; with "
        "--source, compiles each script and table first. Folders are searched for .dat (or .txt and .csv) "
        "files.");
    command->add_flag("--source", from_source_, "Start from scripts and tables instead of compiled files");
    command->add_option("-j,--jobs", jobs_, "Files worked on at a time (default: one per processor)")
        ->check(CLI::PositiveNumber);
    command->add_option("PATH", paths_, "Files and folders")->required();
    return command;
  }

  int run(KitIo& io) override {
    std::vector<std::string> files;
    for (const std::string& path : paths_) {
      for (FolderFile& file : files_named(path, from_source_ ? source_suffixes() : compiled_suffixes())) {
        files.push_back(std::move(file.path));
      }
    }
    // Sized before the parallel pass: each job writes only its own slot, so no lock is needed, and
    // the lines come out in the order of `files` whichever job ends first.
    std::vector<FileResult> results(files.size());
    for_each_index(files.size(), jobs_,
                   [&](std::size_t i) { results[i] = round_trip(files[i], from_source_); });
    std::array<std::size_t, 4> counts{};
    for (const FileResult& result : results) {
      ++counts[static_cast<std::size_t>(result.outcome)];
      if (!result.line.empty()) {
        io.out << result.line << "\n";
      }
    }
    io.out << "roundtrip: " << files.size() << (files.size() == 1 ? " file, " : " files, ") << counts[0]
           << " identical, " << counts[1] << " differ, " << counts[2] << " refused";
    if (from_source_) {
      io.out << ", " << counts[3] << " do not compile";
    }
    io.out << "\n";
    // Sources that do not compile are counted but leave the status alone: 3 identical and 2 that
    // do not compile still give kExitClean, while one `differs` or `refused` gives kExitProblems.
    return counts[1] + counts[2] == 0 ? kExitClean : kExitProblems;
  }

 private:
  bool from_source_ = false;
  // 0 means that no -j was given; the option's check refuses a 0 typed by the user.
  std::size_t jobs_ = 0;
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<KitCommand> make_roundtrip_command() { return std::make_unique<RoundtripCommand>(); }
