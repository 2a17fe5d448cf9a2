// The differ on arbitrary inputs: the first byte says the kind (script or table) and whether each side
// is a source or a compiled file, the second where the rest splits into the old and the new side. A side
// diffed against itself is equal; a diff and its reverse count alike (what one removes the other adds);
// a source and the file it compiles to give the same records; scripts without hunks have the same
// records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diff/diff.h"
#include "diff/diff_output.h"
#include "fuzz_support.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
};

std::vector<std::string> texts(const DiffSide& side) {
  std::vector<std::string> found;
  for (const DiffRecord& record : side.records) {
    found.push_back(record.text);
  }
  return found;
}

void check_diff(const FileDiff& diff, const Input& input) {
  const std::size_t old_size = diff.old_side.records.size();
  const std::size_t new_size = diff.new_side.records.size();
  for (const Hunk& hunk : diff.hunks) {
    for (const DiffLine& line : hunk.lines) {
      if ((line.mark != '+' && line.old_record >= old_size) ||
          (line.mark != '-' && line.new_record >= new_size)) {
        fuzz_failure("a hunk's line outside its side's records", input.data, input.size);
      }
      if (line.mark == ' ' &&
          diff.old_side.records[line.old_record].text != diff.new_side.records[line.new_record].text) {
        fuzz_failure("a line of context that differs between the sides", input.data, input.size);
      }
    }
  }
  if (old_size - diff.removed != new_size - diff.added) {
    fuzz_failure("the records both sides keep are not as many on each side", input.data, input.size);
  }
  const bool equal = diff_json({diff}, kEveryClass)["equal"].get<bool>();
  if (equal != diff.hunks.empty() || equal != diff_text(diff, kEveryClass).empty()) {
    fuzz_failure("the outputs disagree on whether the sides are equal", input.data, input.size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const Input input{data, size};
  const FileKind kind = (data[0] & 1) != 0 ? FileKind::area : FileKind::script;
  const std::size_t rest = size - 2;
  const std::size_t split = rest * data[1] / 255;
  const std::vector<unsigned char> old_bytes(data + 2, data + 2 + split);
  const std::vector<unsigned char> new_bytes(data + 2 + split, data + size);
  const DiffSide old_side = read_diff_side("old", kind, (data[0] & 2) != 0, old_bytes);
  const DiffSide new_side = read_diff_side("new", kind, (data[0] & 4) != 0, new_bytes);
  for (const DiffSide* side : {&old_side, &new_side}) {
    if (!side->problem.empty()) {
      continue;
    }
    if (const bool source = side == &old_side ? (data[0] & 2) != 0 : (data[0] & 4) != 0; source) {
      const std::vector<unsigned char>& bytes = side == &old_side ? old_bytes : new_bytes;
      const Compiled compiled = compile_source(kind, bytes);
      if (!compiled.ok || texts(read_diff_side("compiled", kind, false, compiled.bytes)) != texts(*side)) {
        fuzz_failure("a source and the file it compiles to give other records", data, size);
      }
    }
    const FileDiff same = diff_sides("same", *side, *side, 3);
    check_diff(same, input);
    if (!same.hunks.empty() || same.removed != 0 || same.added != 0) {
      fuzz_failure("a side diffed against itself is not equal", data, size);
    }
  }
  if (!old_side.problem.empty() || !new_side.problem.empty()) {
    return 0;
  }
  const FileDiff forward = diff_sides("forward", old_side, new_side, 3);
  const FileDiff backward = diff_sides("backward", new_side, old_side, 3);
  check_diff(forward, input);
  check_diff(backward, input);
  if (forward.removed != backward.added || forward.added != backward.removed ||
      forward.hunks.empty() != backward.hunks.empty()) {
    fuzz_failure("a diff and its reverse count differently", data, size);
  }
  if (kind == FileKind::script && forward.hunks.empty() != (texts(old_side) == texts(new_side))) {
    fuzz_failure("no hunks between sides of other records, or hunks between equal ones", data, size);
  }
  return 0;
}
