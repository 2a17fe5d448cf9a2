// The decompiler on arbitrary bytes, as a compiled script and as an area filter file: whatever the bytes,
// reading them back ends with source or a refusal at an offset inside the file, and whatever it accepts
// compiles, from the source it wrote, to exactly the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "decompile/decompile.h"
#include "fuzz_support.h"

namespace {

void read_back(FileKind kind, std::span<const unsigned char> bytes, const std::uint8_t* data,
               std::size_t size) {
  const Reading reading = read_compiled(kind, bytes);
  if (!reading.ok()) {
    if (reading.error->offset > bytes.size() || reading.error->message.empty()) {
      fuzz_failure("a refusal outside the file or without a reason", data, size);
    }
    return;
  }
  const std::string source = source_text(reading, kind, "fuzz.dat", false);
  const Compiled again = compile_source(kind, as_bytes(source));
  if (!again.ok) {
    fuzz_failure(
        "an accepted file's source does not compile (code " + std::to_string(again.code) + "):\n" + source,
        data, size);
  }
  if (const std::optional<Difference> difference = first_difference(bytes, again.bytes)) {
    fuzz_failure("an accepted file's source compiles to other bytes from offset " +
                     std::to_string(difference->offset) + ":\n" + source,
                 data, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  read_back(FileKind::script, bytes, data, size);
  read_back(FileKind::area, bytes, data, size);
  return 0;
}
