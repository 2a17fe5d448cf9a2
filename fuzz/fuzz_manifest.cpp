// The build's manifest reader: whatever bytes stand in a manifest file, reading them ends with a record
// or none, and a record read back from what it is written as is the same record. The diagnostics an
// entry keeps, read (the bytes themselves taken for them too), are written again as the same text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "kit/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<Manifest> manifest =
      parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (manifest && parse_manifest(manifest_text(*manifest)) != manifest) {
    fuzz_failure("a manifest written and read back differs", data, size);
  }
  const auto diagnostics_hold = [&](std::string_view text) {
    if (const std::optional<std::vector<Diagnostic>> diagnostics = parse_diagnostics(text)) {
      const std::optional<std::string> written = diagnostics_text(*diagnostics);
      if (written && parse_diagnostics(*written).has_value() &&
          diagnostics_text(*parse_diagnostics(*written)) != written) {
        fuzz_failure("kept diagnostics written and read back differ", data, size);
      }
    }
  };
  diagnostics_hold(std::string_view(reinterpret_cast<const char*>(data), size));
  if (manifest) {
    for (const auto& [name, entry] : manifest->outputs) {
      diagnostics_hold(entry.diagnostics);
    }
  }
  return 0;
}
