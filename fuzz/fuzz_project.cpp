// The project file's reader (evkit.toml): whatever bytes stand in it, reading them ends with settings or
// a fault. Every entry script read is a script number, and the entries written back as a project file
// of their own read back the same, in the same order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "kit/project_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ProjectSettings settings;
  const std::optional<std::string> fault =
      read_project_text(std::string_view(reinterpret_cast<const char*>(data), size), settings);
  if (fault.has_value()) {
    if (fault->empty()) {
      fuzz_failure("a project file's fault without a text", data, size);
    }
    return 0;
  }
  std::string again = "[scenario]\nentry = [";
  for (const std::int32_t entry : settings.entries) {
    if (entry < 0 || entry > 65535) {
      fuzz_failure("an entry that is no script number: " + std::to_string(entry), data, size);
    }
    again += std::to_string(entry) + ", ";
  }
  again += "]\n";
  ProjectSettings reread;
  if (read_project_text(again, reread).has_value() || reread.entries != settings.entries) {
    fuzz_failure("the entries written back do not read back the same: " + again, data, size);
  }
  return 0;
}
