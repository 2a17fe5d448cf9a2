// evkit decompile: compiled files back to their canonical source, proven by compiling it again.

#include <filesystem>
#include <string>
#include <vector>

#include "decompile/decompile.h"
#include "kit/decompile_commands.h"
#include "kit/file_bytes.h"
#include "text/codec.h"

namespace {

class DecompileCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "decompile",
        "Writes the source of compiled files: N.dat gives N.txt, areaN.dat gives N.csv, beside the input. "
        "The "
        "source compiles to the same bytes again; a file no source can produce is refused.");
    command->add_option("-o,--output", output_, "The folder to write into, or - for standard output");
    command->add_option("--encoding", encoding_, "cp932 (what the compiler reads) or utf-8 (for reading)")
        ->check(CLI::IsMember({"cp932", "utf-8"}));
    command->add_flag("--lf", lf_, "End lines with LF instead of CR LF");
    command->add_flag(
        "--no-origin", no_origin_,
        "Leave out the comment naming the file (as git's textconv wants: its names are temporary)");
    command->add_flag("--force", force_, "Replace a source file that already exists");
    command->add_option("--kind", kind_, "script or area, instead of the kind the file's name gives")
        ->check(CLI::IsMember({"script", "area"}));
    command->add_option("FILE", files_, "The compiled files")->required();
    return command;
  }

  int run(KitIo& io) override {
    int status = kExitClean;
    for (const std::string& file : files_) {
      if (!decompile_file(file, io)) {
        status = kExitProblems;
      }
    }
    return status;
  }

 private:
  bool decompile_file(const std::string& file, KitIo& io) const {
    const std::optional<std::vector<unsigned char>> bytes = read_file_bytes(file);
    if (!bytes) {
      io.err << file << ": error: cannot read the file: " << unreadable_reason(file) << "\n";
      return false;
    }
    const FileKind kind = kind_for(kind_, file);
    const Decompiled decompiled = decompile(kind, *bytes, no_origin_ ? "" : base_name(file), lf_);
    if (decompiled.error) {
      io.err << file << ":" << decompiled.error->offset << ": error: " << decompiled.error->message << "\n";
      return false;
    }
    const std::string text = encoding_ == "utf-8" ? cp932_to_utf8(decompiled.source) : decompiled.source;
    if (output_ == "-") {
      io.out << text;
      return true;
    }
    const std::filesystem::path folder =
        output_.empty() ? std::filesystem::path(file).parent_path() : std::filesystem::path(output_);
    const std::string target = (folder / source_file_name(file, kind)).string();
    std::error_code error;
    if (!force_ && std::filesystem::exists(target, error)) {
      io.err << target << ": error: the file exists; --force replaces it\n";
      return false;
    }
    if (!write_file_bytes(target, text)) {
      io.err << target << ": error: cannot write the file\n";
      return false;
    }
    io.out << file << " -> " << target << "\n";
    return true;
  }

  std::string output_;
  std::string encoding_ = "cp932";
  bool lf_ = false;
  bool no_origin_ = false;
  bool force_ = false;
  std::string kind_;
  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<KitCommand> make_decompile_command() { return std::make_unique<DecompileCommand>(); }
