// evkit diff OLD NEW: two files or two folders, sources or compiled files; with git's seven arguments
// (path, old file, old hash, old mode, new file, new hash, new mode; for a rename also the new path and
// git's description of it) it is git's external diff driver.

#include "kit/diff_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diff/diff_output.h"
#include "kit/file_bytes.h"
#include "scenario/load.h"

namespace {

namespace fs = std::filesystem;

// git's name for the side a file lacks.
constexpr std::string_view kNoFile = "/dev/null";
// run() takes a count of seven or nine as the sign that git is calling. Two paths are a plain
// comparison, and the counts between are refused there.
constexpr std::size_t kGitArguments = 7;
// For a renamed or copied file git adds the new path and a description of the change.
constexpr std::size_t kGitRenameArguments = 9;

// What went wrong with one path. run() gathers these from the pairing step and from the sides of
// the diffs, tells each on the error stream and, with json, in the document too; a single one
// decides the exit status.
struct Trouble {
  std::string path;
  std::string problem;
};

// add_to() binds the options to the fields, the parser fills them, and run() reads them, so the
// object must outlive the parse. run() picks git's form or the two-path form; both build sides
// with side_of() and add what diff_sides() makes of them to one list. A file that cannot be read
// stays in that list as a side with a problem, so the other pairs of two folders are still
// compared and printed.
class DiffCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "diff",
        "Compares two scripts or tables, or two folders of them (sources or compiled files), by what they "
        "compile to. Exit status 0 when equal, 1 when they differ, 2 on trouble.");
    command->add_option("--format", format_, "text (unified-diff-like) or json")
        ->check(CLI::IsMember({"text", "json"}));
    // The names allowed come from the table that run() uses to turn them into bits, so a name the
    // parser lets through is found there.
    std::vector<std::string> names;
    for (const DiffClassName& entry : kDiffClassNames) {
      names.emplace_back(entry.name);
    }
    // Each --only takes one word, split at commas. Without expected(1) the option would go on
    // taking words, and in "--only text,flow OLD NEW" it would swallow the paths. TakeAll joins
    // the lists when the option is repeated.
    command->add_option("--only", only_, "Only the hunks of these classes: text, flow, stage, sound, table")
        ->delimiter(',')
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::IsMember(names));
    command->add_option("-U,--context", context_, "The equal records shown around each hunk")
        ->check(CLI::NonNegativeNumber);
    // The parser can only hold the count between 2 and 9; run() narrows it to 2, 7 or 9.
    command->add_option("PATH", paths_, "OLD NEW, or git's 7 (or 9) arguments of an external diff")
        ->required()
        ->expected(2, static_cast<int>(kGitRenameArguments));
    // Kept so that run() can print this command's help. The app owns the object, so it must still
    // be alive then.
    command_ = command;
    return command;
  }

  int run(KitIo& io) override {
    const bool for_git = paths_.size() == kGitArguments || paths_.size() == kGitRenameArguments;
    if (paths_.size() != 2 && !for_git) {
      io.err << "evkit: diff takes OLD and NEW, or the 7 or 9 arguments git gives an external diff\n\n"
             << command_->help();
      return kExitUsage;
    }
    // Without --only every class is shown. With it the mask starts at zero and gains the bits of
    // each name, so "text,flow" gives the bits of those two classes.
    DiffClasses only = only_.empty() ? kEveryClass : 0;
    for (const std::string& name : only_) {
      for (const DiffClassName& entry : kDiffClassNames) {
        only |= name == entry.name ? static_cast<DiffClasses>(entry.value) : 0;
      }
    }
    std::vector<FileDiff> diffs;
    std::vector<Trouble> troubles;
    if (for_git) {
      diff_for_git(diffs);
    } else {
      diff_paths(diffs, troubles);
    }
    // The problems held in the sides join those of the pairing step, so an unreadable file is
    // reported and counted in the same way.
    for (const FileDiff& diff : diffs) {
      for (const DiffSide* side : {&diff.old_side, &diff.new_side}) {
        if (!side->problem.empty()) {
          troubles.push_back({side->shown, side->problem});
        }
      }
    }
    // Only hunks that --only lets through count: files that differ just in sounds are equal under
    // "--only text".
    bool differ = false;
    for (const FileDiff& diff : diffs) {
      for (const Hunk& hunk : diff.hunks) {
        differ = differ || shown(hunk, only);
      }
    }
    for (const Trouble& trouble : troubles) {
      io.err << "evkit: " << trouble.path << ": " << trouble.problem << "\n";
    }
    if (format_ == "json") {
      nlohmann::json document = diff_json(diffs, only);
      // Set even when there was no trouble, so that a reader of the json finds the key with an
      // empty array.
      document["problems"] = nlohmann::json::array();
      for (const Trouble& trouble : troubles) {
        document["problems"].push_back({{"path", trouble.path}, {"problem", trouble.problem}});
      }
      io.out << document.dump() << "\n";
    } else {
      for (const FileDiff& diff : diffs) {
        io.out << diff_text(diff, only);
      }
    }
    // Trouble outranks a difference: with one unreadable pair and one that differs the status is
    // kExitUsage, though the diffs are already printed. This holds for git as well, which then
    // sees a failure.
    if (!troubles.empty()) {
      return kExitUsage;
    }
    // git takes any status but 0 from an external diff for a failure.
    return differ && !for_git ? kExitProblems : kExitClean;
  }

 private:
  // The file's side (with its problem when it cannot be read); no path gives the side a file lacks.
  static DiffSide side_of(const std::string& path, std::string shown, const NamedKind& named) {
    // A missing side is passed on as nullopt, which is distinct from an empty file: that one has
    // bytes, a vector of length zero.
    if (path.empty() || path == kNoFile) {
      return read_diff_side(std::move(shown), named.kind, named.source, std::nullopt);
    }
    const WholeFile read = read_file_bytes(path);
    if (!read.problem.empty()) {
      return {.shown = std::move(shown), .kind = named.kind, .problem = "cannot be read"};
    }
    return read_diff_side(std::move(shown), named.kind, named.source,
                          std::vector<unsigned char>(read.bytes.begin(), read.bytes.end()));
  }

  // The kind stands before the key, so a table and a script with the same key get different
  // titles.
  static std::string key_name(FileKind kind, const std::string& key) {
    return (kind == FileKind::area ? "table " : "script ") + key;
  }

  // git names the file by its path and hands over its versions as temporary files.
  void diff_for_git(std::vector<FileDiff>& diffs) const {
    // Both sides take their kind from this path, never from the names of the temporary files at
    // indexes 1 and 4.
    const std::string& path = paths_[0];
    const NamedKind named = named_kind(path);
    DiffSide old_side = side_of(paths_[1], "a/" + path, named);
    // Index 7 is the new path, there only with nine arguments. A rename of 1.dat to 2.dat is shown
    // as a/1.dat and b/2.dat; with seven arguments both sides show the same path.
    DiffSide new_side =
        side_of(paths_[4], "b/" + (paths_.size() == kGitRenameArguments ? paths_[7] : path), named);
    diffs.push_back(diff_sides(path, std::move(old_side), std::move(new_side), context_));
  }

  void diff_paths(std::vector<FileDiff>& diffs, std::vector<Trouble>& troubles) const {
    const std::string& old_path = paths_[0];
    const std::string& new_path = paths_[1];
    // With an error code, is_directory() answers false for a path that does not exist instead of
    // throwing. Two such paths go on as files, and side_of() gives them their problem; a folder
    // beside one is told as a file against a folder.
    std::error_code error;
    const bool old_folder = fs::is_directory(old_path, error);
    const bool new_folder = fs::is_directory(new_path, error);
    if (old_folder != new_folder) {
      troubles.push_back({old_folder ? new_path : old_path, "a file against a folder: give two of either"});
      return;
    }
    if (!old_folder) {
      const NamedKind old_kind = named_kind(old_path);
      const NamedKind new_kind = named_kind(new_path);
      // Only the kinds must agree. The keys may differ, so two scripts of different numbers can be
      // compared, and so may the source flags, so a source can be held against a compiled file.
      // The title below is made from the old file alone.
      if (old_kind.kind != new_kind.kind) {
        troubles.push_back({new_path, "a script against a table"});
        return;
      }
      DiffSide old_side = side_of(old_path, old_path, old_kind);
      DiffSide new_side = side_of(new_path, new_path, new_kind);
      diffs.push_back(diff_sides(key_name(old_kind.kind, file_key(old_path, old_kind)), std::move(old_side),
                                 std::move(new_side), context_));
      return;
    }
    const auto files_in = [&](const std::string& folder) {
      std::vector<std::string> files;
      for (const ScenarioInput& input : scenario_inputs({folder}).inputs) {
        files.push_back(input.path);
      }
      return files;
    };
    // Each side keeps its own source flag while the pair shares one kind, so a folder of sources
    // can be compared with a folder of compiled files. An empty path in a pair becomes, in
    // side_of(), the side a file lacks.
    for (const DiffPair& pair : pair_files(files_in(old_path), files_in(new_path))) {
      const NamedKind old_kind{pair.kind, pair.old_source};
      const NamedKind new_kind{pair.kind, pair.new_source};
      DiffSide old_side = side_of(pair.old_path, pair.old_path, old_kind);
      DiffSide new_side = side_of(pair.new_path, pair.new_path, new_kind);
      diffs.push_back(
          diff_sides(key_name(pair.kind, pair.key), std::move(old_side), std::move(new_side), context_));
    }
  }

  CLI::App* command_ = nullptr;
  std::string format_ = "text";
  std::vector<std::string> only_;
  std::size_t context_ = 3;
  std::vector<std::string> paths_;
};

// The two diff drivers git-setup names, one for each kind of compiled file: git hands a textconv
// program a temporary file whose name says nothing of its kind.
struct GitDriver {
  // Written both as diff=NAME in .gitattributes and as the section [diff "NAME"] in the config;
  // git joins the two by this name, so they must agree.
  std::string_view name;
  // area1.dat matches both patterns of the table below and gets evkit-area, whose line is written
  // last.
  std::string_view pattern;
  std::string_view kind;
};
// In this order: the later line wins in .gitattributes.
constexpr GitDriver kGitDrivers[] = {{"evkit-script", "*.dat", "script"},
                                     {"evkit-area", "area*.dat", "area"}};

// The program as the shell that git starts reads it.
std::string shell_word(const std::string& program) {
  // Any other character, such as a space or a Windows backslash, has the whole word quoted. The
  // cast is needed because isalnum() is undefined for a negative char, which a byte of a non-ASCII
  // path can be.
  const bool plain = std::all_of(program.begin(), program.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("/._-+:").find(c) != std::string_view::npos;
  });
  if (plain) {
    return program;
  }
  std::string quoted = "'";
  // Within single quotes the shell treats only the quote itself as special, so each one closes the
  // word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : program) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// A value of git's configuration file: its backslashes and double quotes escaped, inside double quotes.
std::string config_value(std::string_view value) {
  std::string written = "\"";
  for (char c : value) {
    // In git's quoted values a backslash starts an escape and a double quote ends the string. The
    // path C:\kit is therefore written as C:\\kit.
    if (c == '\\' || c == '"') {
      written += '\\';
    }
    written += c;
  }
  return written + "\"";
}

// The lines without their newlines. A newline at the very end opens no further line, so a text of
// two lines gives two entries with or without it, and an empty text gives none.
std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string read_text_file(const fs::path& path) { return read_file_bytes(path.string()).bytes; }

// The configuration file of the repository at `root`: .git/config, or for a linked worktree (a .git
// file naming its git folder) the config of the repository it belongs to.
std::optional<fs::path> git_config_path(const fs::path& root) {
  std::error_code error;
  const fs::path dot_git = root / ".git";
  if (fs::is_directory(dot_git, error)) {
    return dot_git / "config";
  }
  if (!fs::is_regular_file(dot_git, error)) {
    return std::nullopt;
  }
  std::string line = read_text_file(dot_git);
  line = line.substr(0, line.find_first_of("\r\n"));
  if (!line.starts_with("gitdir: ")) {
    return std::nullopt;
  }
  fs::path git_dir = line.substr(8);
  // A relative path here counts from the folder that holds the .git file, not from the current
  // folder.
  if (git_dir.is_relative()) {
    git_dir = root / git_dir;
  }
  // A linked worktree's git folder names the shared one in commondir, relative to itself:
  // /r/.git/worktrees/w with "../.." leads to /r/.git/config. A submodule's git folder has no such
  // file and keeps its own config.
  if (const std::vector<std::string> common = text_lines(read_text_file(git_dir / "commondir"));
      !common.empty()) {
    const fs::path common_dir = common.front();
    return (common_dir.is_relative() ? git_dir / common_dir : common_dir) / "config";
  }
  return git_dir / "config";
}

// run() looks for the config first, so nothing is written where there is no repository. It then
// rewrites two files whole, each from its present text: the drivers' earlier entries are taken out
// and the current ones put at the end. Running it again with another --program thus replaces the
// commands instead of adding a second set.
class GitSetupCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "git-setup",
        "Tells a git repository to show its compiled files (N.dat, areaN.dat) as evkit does: the lines of "
        ".gitattributes, and a textconv and a diff command for each kind in the repository's config.");
    command->add_option("--program", program_, "The evkit that git runs (default: evkit, found on PATH)");
    command->add_option("REPOSITORY", repository_, "The repository's top folder (default: .)");
    return command;
  }

  int run(KitIo& io) override {
    const std::optional<fs::path> config = git_config_path(repository_);
    if (!config) {
      io.err << "evkit: " << repository_ << ": no git repository (no .git)\n";
      return kExitUsage;
    }
    const fs::path attributes = fs::path(repository_) / ".gitattributes";
    // write_file_bytes() returns the problem as text, so an empty answer means success.
    if (!write_file_bytes(attributes.string(), with_attributes(read_text_file(attributes))).empty()) {
      io.err << "evkit: " << attributes.generic_string() << ": cannot be written\n";
      return kExitProblems;
    }
    // The attributes are already on disk here and stay there if this write fails; a later run does
    // both files again.
    if (!write_file_bytes(config->string(), with_drivers(read_text_file(*config))).empty()) {
      io.err << "evkit: " << config->generic_string() << ": cannot be written\n";
      return kExitProblems;
    }
    io.out << attributes.generic_string()
           << ": compiled files use the diff drivers evkit-script and evkit-area\n"
           << config->generic_string() << ": the drivers run " << program_ << " diff and " << program_
           << " decompile\n";
    return kExitClean;
  }

 private:
  // The file's lines without the drivers' lines, then the drivers' lines in their order.
  static std::string with_attributes(const std::string& text) {
    std::string written;
    for (const std::string& line : text_lines(text)) {
      // Only a line equal to a driver's whole line is dropped. A user's own line for *.dat stays,
      // but the drivers' lines come after it and so win for the diff attribute.
      const bool ours = std::any_of(std::begin(kGitDrivers), std::end(kGitDrivers),
                                    [&](const GitDriver& driver) { return line == attribute_line(driver); });
      if (!ours) {
        written += line + "\n";
      }
    }
    for (const GitDriver& driver : kGitDrivers) {
      written += attribute_line(driver) + "\n";
    }
    return written;
  }

  static std::string attribute_line(const GitDriver& driver) {
    return std::string(driver.pattern) + " diff=" + std::string(driver.name);
  }

  // The config without the drivers' sections, then the sections as they are now.
  std::string with_drivers(const std::string& text) const {
    std::string written;
    bool skipping = false;
    for (const std::string& line : text_lines(text)) {
      const std::size_t start = line.find_first_not_of(" \t");
      // Only a section header changes the state, so all lines from a driver's header to the next
      // header are dropped, with any keys added there by hand. Lines before the first header are
      // kept.
      if (start != std::string::npos && line[start] == '[') {
        skipping = std::any_of(std::begin(kGitDrivers), std::end(kGitDrivers), [&](const GitDriver& driver) {
          return line.substr(start).starts_with(section(driver));
        });
      }
      if (!skipping) {
        written += line + "\n";
      }
    }
    // Quoted for the shell first and for the config afterwards, in config_value(), because git
    // undoes the config's escapes before it hands the command to the shell.
    const std::string program = shell_word(program_);
    for (const GitDriver& driver : kGitDrivers) {
      written += section(driver) + "\n";
      // git puts the temporary file's path after this command and reads the text from its standard
      // output. It serves where git runs no external diff, as in git log -p by default.
      written += "\ttextconv = " +
                 config_value(program + " decompile --kind " + std::string(driver.kind) +
                              " --encoding utf-8 --lf --no-origin -o -") +
                 "\n";
      // git appends its seven or nine arguments, by which DiffCommand::run() knows the caller.
      written += "\tcommand = " + config_value(program + " diff") + "\n";
    }
    return written;
  }

  // Serves both to write the header and to find it again, so with a changed spelling the sections
  // of earlier runs would no longer be recognised and would stay.
  static std::string section(const GitDriver& driver) {
    return "[diff \"" + std::string(driver.name) + "\"]";
  }

  std::string program_ = "evkit";
  std::string repository_ = ".";
};

}  // namespace

std::unique_ptr<KitCommand> make_diff_command() { return std::make_unique<DiffCommand>(); }
std::unique_ptr<KitCommand> make_git_setup_command() { return std::make_unique<GitSetupCommand>(); }
