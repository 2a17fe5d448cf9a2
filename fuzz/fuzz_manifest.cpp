// The build's manifest reader: whatever bytes stand in a manifest file, reading them ends with a record
// or none, and a record read back from what it is written as is the same record.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_support.h"
#include "kit/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<Manifest> manifest =
      parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (manifest && parse_manifest(manifest_text(*manifest)) != manifest) {
    fuzz_failure("a manifest written and read back differs", data, size);
  }
  return 0;
}
