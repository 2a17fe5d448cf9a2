#pragma once
// The checking road: every error of a script or a table, each with its line and column, by one rule:
// the first error is the one the compiler stops on, and each later one is the error it would stop on if
// the lines reported before it were deleted from the file. Nothing is written and nothing is shown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "check/warnings.h"

enum class Language : std::uint8_t { japanese, english };

// The language of the messages: the one asked for ("ja" or "en"), else Japanese when the user's locale
// ("ja_JP.UTF-8", or the Windows UI language as "ja") begins with "ja", English otherwise.
Language chosen_language(std::string_view asked, std::string_view locale);

struct CheckOptions {
  Language language = Language::japanese;
  std::size_t max_errors = 0;  // errors reported per file; 0 for all
  WarningSettings warnings{};
  // The scripts the game starts besides those the tables' script rows name (evkit.toml's [scenario]
  // entry): what the findings across files take for entry points.
  std::vector<std::int32_t> entry_scripts{};
};

// How the compiler decides what a path holds: a table when its last four characters are ".csv".
bool is_table_path(std::string_view path);

// Checks the bytes of a file as the compiler would read a file of that path; `path` names the file in the
// diagnostics and decides script or table.
std::vector<Diagnostic> check_bytes(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options);

// What the compiler made of a script it compiles whole: the lines it kept, each ending in LF, and its
// image with the length header.
struct CompiledScript {
  std::string text;
  std::vector<unsigned char> image;
};

// As check_bytes, and for a script the compiler compiles whole, what it made of it (else `compiled` is
// left empty): a caller that needs the compiled script as well compiles it once.
std::vector<Diagnostic> check_bytes(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options, std::optional<CompiledScript>& compiled);

// Reads and checks one file; a file that cannot be read gives one error of line 0.
std::vector<Diagnostic> check_file(const std::string& path, const CheckOptions& options);

class ScriptRecheck;

// The check of one file kept from one version of its bytes to the next, as an editor's edits make them:
// each version gives what check_bytes gives, a script's checked again from its changed lines where the
// last version's check can stand for the rest.
class FileRecheck {
 public:
  FileRecheck(std::string path, const CheckOptions& options);
  ~FileRecheck();
  FileRecheck(const FileRecheck&) = delete;
  FileRecheck& operator=(const FileRecheck&) = delete;

  std::vector<Diagnostic> check(std::string bytes);

 private:
  std::string path_;
  CheckOptions options_;
  std::unique_ptr<ScriptRecheck> script_;
};
