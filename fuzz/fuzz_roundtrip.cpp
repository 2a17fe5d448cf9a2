// The round trip from the source side: the input is a script (or, after a first byte 0x01, a table),
// compiled in memory as the compiler would; every image that compiles must read back into source that
// compiles to exactly the same image.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "decompile/decompile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kTableMark = 0x01;
  const bool table = size > 0 && data[0] == kTableMark;
  const FileKind kind = table ? FileKind::area : FileKind::script;
  const std::span<const unsigned char> source(data + (table ? 1 : 0), size - (table ? 1 : 0));
  const Compiled compiled = compile_source(kind, source);
  if (!compiled.ok) {
    return 0;
  }
  const Reading reading = read_compiled(kind, compiled.bytes);
  if (!reading.ok()) {
    fuzz_failure("a compiled image is refused at " + std::to_string(reading.error->offset) + ": " +
                     reading.error->message,
                 data, size);
  }
  const std::string again_source = source_text(reading, kind, "fuzz.dat", false);
  const Compiled again = compile_source(kind, as_bytes(again_source));
  if (!again.ok) {
    fuzz_failure(
        "the source read back does not compile (code " + std::to_string(again.code) + "):\n" + again_source,
        data, size);
  }
  if (const std::optional<Difference> difference = first_difference(compiled.bytes, again.bytes)) {
    fuzz_failure("the source read back compiles to other bytes from offset " +
                     std::to_string(difference->offset) + ":\n" + again_source,
                 data, size);
  }
  return 0;
}
