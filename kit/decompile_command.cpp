// evkit decompile: compiled files back to their canonical source, proven by compiling it again.

#include <CLI/CLI.hpp>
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
    command->add_option("-j,--jobs", jobs_, "Files worked on at a time (default: one per processor)")
        ->check(CLI::PositiveNumber);
    command->add_option("FILE", files_, "The compiled files, and folders searched for .dat files")
        ->required();
    return command;
  }

  int run(KitIo& io) override {
    std::vector<FolderFile> files;
    for (const std::string& path : files_) {
      for (FolderFile& file : files_named(path, compiled_suffixes())) {
        files.push_back(std::move(file));
      }
    }
    // Standard output takes one source after another: they are made in order there.
    std::vector<FileOutcome> outcomes(files.size());
    // The outcomes are sized beforehand and each call writes only the slot of its own index, so
    // the threads need no lock, and the output follows the order of the inputs however the work is
    // shared out.
    for_each_index(files.size(), output_ == "-" ? 1 : jobs_,
                   [&](std::size_t i) { outcomes[i] = decompile_file(files[i]); });
    int status = kExitClean;
    for (const FileOutcome& outcome : outcomes) {
      io.out << outcome.out;
      io.err << outcome.err;
      // One failed file settles the exit status, but the other files are still worked on and
      // reported.
      status = outcome.err.empty() ? status : kExitProblems;
    }
    return status;
  }

 private:
  // An empty err means success; out is then the source itself or the line naming what was written.
  struct FileOutcome {
    std::string out;
    std::string err;
  };

  // Runs on several threads at once, so it only reads the members and returns its messages instead
  // of printing them.
  FileOutcome decompile_file(const FolderFile& input) const {
    const std::string& file = input.path;
    const WholeFile read = read_file_bytes(file);
    if (!read.problem.empty()) {
      return {"", file + ": error: cannot read the file: " + read.problem + "\n"};
    }
    // The kind decides both how the bytes are read and, further down, the name of the source file.
    const FileKind kind = kind_for(kind_, file);
    const Decompiled decompiled =
        decompile(kind, as_bytes(read.bytes), no_origin_ ? "" : base_name(file), lf_);
    if (decompiled.error) {
      return {"", file + ":" + std::to_string(decompiled.error->offset) +
                      ": error: " + decompiled.error->message + "\n"};
    }
    const std::string text = encoding_ == "utf-8" ? cp932_to_utf8(decompiled.source) : decompiled.source;
    // Returns before any path is worked out, so --force and the check for an existing file play no
    // part here.
    if (output_ == "-") {
      return {text, ""};
    }
    // Into -o DIR (made when missing, with the folders the input was found under), else beside the input.
    namespace fs = std::filesystem;
    // With -o out, a file 5.dat found under the folder a goes to out/a/5.txt, so files of the same
    // name in different subfolders stay apart.
    const fs::path folder =
        output_.empty() ? fs::path(file).parent_path() : fs::path(output_) / input.folders;
    const fs::path target = folder / source_file_name(file, kind);
    const std::string shown = target.string();
    if (!output_.empty()) {
      // Only -o can name a folder that is missing; beside the input the folder is there already.
      if (const std::string problem = make_folders_within(output_, input.folders); !problem.empty()) {
        return {"", folder.string() + ": error: cannot make the folder: " + problem + "\n"};
      }
    }
    // Whatever stands at the name, a link to nothing included, is kept without --force.
    std::error_code error;
    // symlink_status looks at the link itself, not at what it points to. When the status cannot be
    // read, the type is none rather than not_found, so the file is refused then too.
    if (!force_ && fs::symlink_status(target, error).type() != fs::file_type::not_found) {
      return {"", shown + ": error: the file exists; --force replaces it\n"};
    }
    if (const std::string problem = write_file_bytes(shown, text); !problem.empty()) {
      return {"", shown + ": error: cannot write the file: " + problem + "\n"};
    }
    return {file + " -> " + shown + "\n", ""};
  }

  std::string output_;
  std::string encoding_ = "cp932";
  bool lf_ = false;
  bool no_origin_ = false;
  bool force_ = false;
  std::string kind_;
  // 0 means that no -j was given, as the option's check refuses a typed 0.
  std::size_t jobs_ = 0;
  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<KitCommand> make_decompile_command() { return std::make_unique<DecompileCommand>(); }
