// The records of any text read as a script: they lie one after another from the image's header to its
// end, the image is the compiler's when the text compiles whole, and the image read back as a compiled
// file gives records that begin where the source's begin (the reader folds a NAME before a MSG into one
// MSGN, and the mosaics around a BG into one BG2), the same values where both have one record. The
// records read from the compiler's own kept text, where it compiles whole, are the source's.

#include <cstddef>
#include <cstdint>
#include <string>

#include "check/check.h"
#include "decompile/decompile.h"
#include "fuzz_support.h"
#include "scenario/script_records.h"

namespace {

bool same_values(const RecordValues& a, const RecordValues& b) {
  if (a.parameters != b.parameters || a.operand_is_flag != b.operand_is_flag || a.text != b.text ||
      a.comparison != b.comparison || a.answers.size() != b.answers.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.answers.size(); ++i) {
    if (a.answers[i].text != b.answers[i].text || a.answers[i].script != b.answers[i].script) {
      return false;
    }
  }
  for (std::size_t side = 0; side < 2; ++side) {
    const ConditionOperand& x = a.operands[side];
    const ConditionOperand& y = b.operands[side];
    if (x.kind != y.kind || x.value != y.value || x.second != y.second) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ScriptRecords source = source_records(text);
  const auto fail = [&](const std::string& what) { fuzz_failure(what, data, size); };
  const std::vector<unsigned char>& image = source.image;
  if (image.size() < 2 || static_cast<std::size_t>(image[0] | image[1] << 8) != image.size()) {
    fail("the image's header does not hold its size");
  }
  std::size_t offset = 2;
  for (const ScriptRecord& record : source.records) {
    if (record.offset != offset || record.size == 0 || record.command == nullptr ||
        record.line >= source.lines.size()) {
      fail("the records do not lie one after another, each on a line");
    }
    offset += record.size;
  }
  if (offset != image.size()) {
    fail("the records do not end where the image ends");
  }
  const Compiled compiled = compile_source(FileKind::script, as_bytes(text));
  if (compiled.ok && compiled.bytes != image) {
    fail("the records of a text that compiles are not the compiler's image");
  }
  // What the check keeps of a script the compiler compiles is read as the compiler's kept text is.
  std::optional<CompiledScript> kept;
  check_bytes("fuzz.txt", as_bytes(text), CheckOptions{}, kept);
  // A byte 0x1A cuts the text: such a file is checked in rounds, and nothing is kept.
  const bool cut = text.find('\x1A') != std::string::npos;
  if (kept.has_value() != (compiled.ok && !cut) || (kept && kept->image != compiled.bytes)) {
    fail("the check keeps no compiled script where the compiler compiles, or another image");
  }
  const std::optional<ScriptRecords> from_kept = kept ? compiled_records(*kept) : std::nullopt;
  if (from_kept.has_value() != (kept && compiled_records(text).has_value())) {
    fail("the records of what the check kept are read where the compiler's are not, or not where they are");
  }
  if (from_kept && from_kept->records.size() != source.records.size()) {
    fail("the records read from what the check kept are not the source's");
  }
  for (std::size_t i = 0; from_kept && i < from_kept->records.size(); ++i) {
    const ScriptRecord& a = from_kept->records[i];
    const ScriptRecord& b = source.records[i];
    if (a.command != b.command || a.offset != b.offset || a.size != b.size ||
        !same_values(a.values, b.values)) {
      fail("a record read from what the check kept is not the source's");
    }
  }
  if (const std::optional<ScriptRecords> whole = compiled_records(text)) {
    if (whole->image != image || whole->records.size() != source.records.size()) {
      fail("the records read from the compiler's kept text are not the source's");
    }
    for (std::size_t i = 0; i < whole->records.size(); ++i) {
      const ScriptRecord& a = whole->records[i];
      const ScriptRecord& b = source.records[i];
      if (a.command != b.command || a.offset != b.offset || a.size != b.size ||
          !same_values(a.values, b.values)) {
        fail("a record read from the compiler's kept text is not the source's");
      }
    }
  }
  const ScriptRecords read = image_records(image);
  if (read.error.has_value()) {
    fail("the image of the records cannot be read back: " + read.error->message);
  }
  std::size_t k = 0;
  for (const ScriptRecord& record : read.records) {
    while (k < source.records.size() && source.records[k].offset < record.offset) {
      ++k;
    }
    if (k == source.records.size() || source.records[k].offset != record.offset) {
      fail("a record read back begins where no record of the source begins");
    }
    const ScriptRecord& written = source.records[k];
    if (written.size == record.size && (written.command->layout->shape != record.command->layout->shape ||
                                        !same_values(written.values, record.values))) {
      fail("a record read back says something else than the source's");
    }
  }
  return 0;
}
