#pragma once
// The checking road of event scripts.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "script/normalised_lines.h"

// Given `compiled`, a script the compiler compiles whole leaves there what the compiler made of it.
std::vector<Diagnostic> check_script(std::string_view path, std::span<const unsigned char> bytes,
                                     const CheckOptions& options,
                                     std::optional<CompiledScript>* compiled = nullptr);

// A kept line of a script after the checking road: whether it compiles once the lines with faults are
// taken out, and the bytes its records take in the image that the compiled lines make together.
struct CheckedLine {
  KeptLine kept;
  bool compiled = false;
  std::size_t offset = 0;  // of its first byte in the image
  std::size_t size = 0;
};

struct CheckedScript {
  std::vector<unsigned char> image;  // the records of the compiled lines behind the length header
  std::vector<CheckedLine> lines;    // every line the normalisation keeps, in order
};

// The lines of the script as the checking road leaves them; `bytes` must outlive the lines' views.
// `compiled`, when given, is what the compiler made of the bytes (check_script's), which is then
// not made again.
CheckedScript checked_lines(std::span<const unsigned char> bytes, const CompiledScript* compiled = nullptr);

// A script's check kept from one version of its text to the next, for the edits of an editor: a version
// is checked again from the last compiled line before its first changed line, with the checkpoints the
// last version's check kept, and once the compiler's state after the changed lines is the one the last
// version had at the same line, the rest of the last version's findings stand (moved by the lines added
// or taken away). A version whose findings reach beyond their lines (a line the normalisation refuses,
// the file's own tests) is checked whole. Each gives what check_script gives for a text without a byte
// 0x1A, all its errors reported.
class ScriptRecheck {
 public:
  ScriptRecheck(std::string_view path, const CheckOptions& options);
  ~ScriptRecheck();
  ScriptRecheck(const ScriptRecheck&) = delete;
  ScriptRecheck& operator=(const ScriptRecheck&) = delete;

  std::vector<Diagnostic> check(std::string bytes);
  // The bytes checked last.
  std::string_view text() const;

 private:
  struct Kept;
  std::string path_;
  CheckOptions options_;
  std::unique_ptr<Kept> kept_;
};
