// The checking road against the compiler: the input's first byte chooses a script or a table, the rest is
// the file. Every error the check reports must be the one the compiler stops on once the lines reported
// before it are deleted, and with all of them deleted the file must compile. For a script whose
// normalisation the compiler finishes, the checking road must keep the same text. An error on a line
// lies within the line or just behind its end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "check/check.h"
#include "check/script_check.h"
#include "commands/script_run.h"
#include "fuzz_support.h"
#include "script/normalise.h"
#include "script/normalised_lines.h"
#include "support/deletion_rule.h"

namespace {

constexpr std::size_t kErrorLimit = 12;

void check_normalisation(const std::uint8_t* data, std::size_t size) {
  QuietDiagnostics quiet;
  const InputText input = read_as_input(data, size);
  ScriptRun run(quiet.diag);
  const MessageCode code = normalise_source(
      std::span<const unsigned char>(input.bytes.data(), static_cast<std::size_t>(input.size)),
      input.newline_count, run);
  if (code != code::normalised) {
    return;
  }
  std::string fast(run.source.text());
  std::size_t end = 0;
  for (std::int32_t line = 0; line < run.source.normalised_line_count; ++line) {
    end = fast.find('\n', end) + 1;
  }
  fast.resize(end);
  if (checked_kept_text(std::span<const unsigned char>(data, size)) != fast) {
    fuzz_failure("the checking normalisation keeps another text than the compiler's", data, size);
  }
}

// The characters of a UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool table = (data[0] & 1) != 0;
  const std::string path = table ? "12.csv" : "12.txt";
  const std::uint8_t* file = data + 1;
  const std::size_t file_size = size - 1;
  const std::vector<Diagnostic> diagnostics = check_bytes(
      path, std::span<const unsigned char>(file, file_size), CheckOptions{.max_errors = kErrorLimit});
  std::size_t errors = 0;
  for (const Diagnostic& diagnostic : diagnostics) {
    errors += diagnostic.severity == Severity::error ? 1 : 0;
    if (diagnostic.severity == Severity::error && diagnostic.line > 0 &&
        (diagnostic.column < 1 ||
         static_cast<std::size_t>(diagnostic.column) > characters(diagnostic.source_line) + 1)) {
      fuzz_failure("an error's column lies outside its line", data, size);
    }
  }
  const std::string_view bytes(reinterpret_cast<const char*>(file), file_size);
  if (const auto broken = deletion_rule_broken(path, bytes, diagnostics, errors < kErrorLimit)) {
    fuzz_failure(*broken, data, size);
  }
  if (!table) {
    check_normalisation(file, file_size);
  }
  return 0;
}
