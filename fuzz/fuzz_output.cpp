// The outputs of evkit check over whatever bytes: the input is checked as a script or a table (by its
// first byte) and every diagnostic is printed in the three formats; for half the inputs a diagnostic is
// also made straight from the bytes (a path, a source line and a column that are anything at all). The
// text output without colour holds no control character but LF and tab, so that no input can drive a
// terminal; every JSON line and the SARIF log parse and keep to their schemas.

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>

#include "check/check.h"
#include "fuzz_support.h"
#include "kit/printers.h"
#include "support/json_schema.h"

namespace {

void check_outputs(const std::vector<Diagnostic>& diagnostics, const std::uint8_t* data, std::size_t size) {
  const nlohmann::json line_schema = json_line_schema();
  for (const Diagnostic& diagnostic : diagnostics) {
    for (char c : diagnostic_text(diagnostic, false)) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
        fuzz_failure("the text output holds a control character", data, size);
      }
    }
    diagnostic_text(diagnostic, true);
    const std::string line =
        diagnostic_json(diagnostic).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (line.find('\n') != std::string::npos ||
        !schema_violations(line_schema, nlohmann::json::parse(line)).empty()) {
      fuzz_failure("a JSON line breaks its schema: " + line, data, size);
    }
  }
  const std::string sarif =
      sarif_log(diagnostics).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!schema_violations(sarif_schema(), nlohmann::json::parse(sarif)).empty()) {
    fuzz_failure("the SARIF log breaks its schema", data, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool table = size > 0 && data[0] % 2 == 1;
  const std::span<const unsigned char> bytes(data, size);
  std::vector<Diagnostic> diagnostics = check_bytes(
      table ? "f/12.csv" : "f/12.txt", bytes,
      CheckOptions{.language = size % 3 == 0 ? Language::english : Language::japanese, .max_errors = 8});
  if (size > 2 && data[1] % 2 == 0) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Diagnostic made;
    made.file = text.substr(0, size / 3);
    made.line = data[0];
    made.column = data[2] % 40;
    made.code = "E239";
    made.message = text.substr(size / 3, size / 3);
    made.source_line = text.substr(2 * (size / 3));
    made.notes = {text};
    diagnostics.push_back(made);
  }
  check_outputs(diagnostics, data, size);
  return 0;
}
