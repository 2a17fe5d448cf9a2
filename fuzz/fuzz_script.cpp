// The script road in-process: the input is an event script, read through the file layer block by block
// and normalised as the tool does it, checked for a "#" left in quoted text and compiled, with a fresh
// run for every input. The blocks are of the tool's own size (64 KiB) or of sizes the input's length
// picks, down to a byte, so that lines, CR LF pairs and double-byte characters fall across them; the
// text must come out as the normalisation of the whole text read at once gives it. Whatever the bytes,
// the road ends with a code, and every image it compiles walks record by record to exactly its length.
// Nothing is written: the compiled image is checked in memory and a stop has no log file name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "base/file_io.h"
#include "commands/script_run.h"
#include "fuzz_support.h"
#include "script/compiler.h"
#include "script/normalise.h"
#include "support/record_walker.h"

namespace {

// What the line compiler relies on: the kept lines end in LF and then one more LF and a NUL close the
// text; no kept line starts with a blank, tab or LF; no tab stands outside quoted text.
std::string normalised_fault(const NormalisedSource& source) {
  const auto& text = source.normalised_text;
  if (text.size() < 2 || text[text.size() - 1] != '\0' || text[text.size() - 2] != '\n') {
    return "the normalised text is not closed by LF and NUL";
  }
  const std::string_view kept = source.text();
  if (std::count(kept.begin(), kept.end(), '\n') != source.normalised_line_count + 1) {
    return "the normalised line count disagrees with the text";
  }
  bool line_start = true;
  bool inside_quotes = false;
  for (std::size_t at = 0; at + 1 < kept.size(); ++at) {
    const char c = kept[at];
    if (line_start && (c == ' ' || c == '\t' || c == '\n')) {
      return "a kept line starts with a blank, tab or LF at " + std::to_string(at);
    }
    if (c == '"') {
      inside_quotes = !inside_quotes;
    }
    if (c == '\t' && !inside_quotes) {
      return "a tab outside quoted text at " + std::to_string(at);
    }
    line_start = c == '\n';
  }
  return {};
}

// The raw bytes read at a time: for a quarter of the inputs the tool's own block size, for the others
// sizes from a byte up.
std::size_t block_size_for(std::size_t size) {
  switch (size % 4) {
    case 0:
      return kTextBlockSize;
    case 1:
      return 1 + size % 17;
    case 2:
      return 1 + size % 4096;
    default:
      return 4096 + size % (kTextBlockSize - 4096);
  }
}

// The tool's road: the input as a text-mode stream (an empty one has no memory stream), read in blocks.
MessageCode normalise_in_blocks(const std::uint8_t* data, std::size_t size, ScriptRun& run) {
  Stream stream;
  stream.file =
      size > 0 ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::fopen("/dev/null", "rb");
  stream.text = true;
  if (!stream) {
    fuzz_failure("cannot open the input as a stream", data, size);
  }
  const std::int32_t length = file_size(stream);
  return normalise_stream(stream, length, run, block_size_for(size));
}

// The kept lines that are compiled: a text without any LF may keep a byte of its first line, which is
// never compiled (and never a "#": that stops the normalisation), and which the two readings need not
// agree on.
std::string_view compiled_lines(const NormalisedSource& source) {
  const std::string_view text = source.text();
  std::size_t end = 0;
  for (std::int32_t line = 0; line < source.normalised_line_count; ++line) {
    end = text.find('\n', end) + 1;
  }
  return text.substr(0, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietDiagnostics quiet;
  Diagnostics& diag = quiet.diag;
  ScriptRun run(diag);
  MessageCode code = normalise_in_blocks(data, size, run);
  {
    const InputText input = read_as_input(data, size);
    ScriptRun whole(diag);
    const MessageCode whole_code = normalise_source(
        std::span<const unsigned char>(input.bytes.data(), static_cast<std::size_t>(input.size)),
        input.newline_count, whole);
    if (whole_code != code || (code == code::normalised &&
                               (compiled_lines(whole.source) != compiled_lines(run.source) ||
                                whole.source.normalised_line_count != run.source.normalised_line_count))) {
      fuzz_failure("the text read in blocks of " + std::to_string(block_size_for(size)) +
                       " normalises otherwise than read whole",
                   data, size);
    }
  }
  if (code != code::normalised && code != code::full_width_space && code != code::undefined_hash_code) {
    fuzz_failure("normalise_source returned " + std::to_string(code), data, size);
  }
  if (code == code::normalised) {
    if (const std::string fault = normalised_fault(run.source); !fault.empty()) {
      fuzz_failure(fault, data, size);
    }
  }
  const std::string_view kept = run.source.text();
  if (std::find(kept.begin(), kept.end(), '#') != kept.end()) {
    code = code::hash_in_text;
  }
  if (report_code(diag, code)) {
    return 0;
  }
  if (!compile_script(run)) {
    if (!diag.stopped) {
      fuzz_failure("compile_script failed without a stop", data, size);
    }
    return 0;
  }
  const ScriptImage& image = run.image;
  if (image.image_length != image.write_position || image.image_length < 2 ||
      static_cast<std::size_t>(image.image_length) > image.image_buffer.size()) {
    fuzz_failure("the image's length " + std::to_string(image.image_length) +
                     " disagrees with its write position " + std::to_string(image.write_position) +
                     " or buffer",
                 data, size);
  }
  const ScriptWalk walk = walk_script_image(std::span<const unsigned char>(
      image.image_buffer.data(), static_cast<std::size_t>(image.image_length)));
  if (!walk.ok()) {
    fuzz_failure("the compiled image does not walk: " + walk.error, data, size);
  }
  return 0;
}
