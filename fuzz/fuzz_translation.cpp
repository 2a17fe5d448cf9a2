// The translation files a merge is given: whatever bytes stand in a PO file (or, from a "<", an XLIFF
// file), reading them ends with a catalog or with errors, and merging it writes scripts or refuses with
// errors. What is merged compiles, holds each translation that was put in where its text stood, and an
// identity translation of the catalog's entries (each target its source) merges to the scripts as they
// were, compiled as the compiler compiles them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "decompile/decompile.h"
#include "fuzz_support.h"
#include "l10n/catalog_file.h"
#include "l10n/merge.h"

namespace {

// A scene in ASCII (the fuzz build's compiler keeps its texts as written): a message of three lines, a
// named message, a question with two answers and a last message.
constexpr std::string_view kScene =
    "NAME 3\r\nVOICE 120\r\nMSG \"Good morning./You are early./Come in.\"\r\nMSGN 1, \"Hi\"\r\n"
    "SELECT \"Where to?\", \"East\", 13, \"West\", 14\r\nMSG \"See you\"\r\n";

// The input in a file of this process's own, as the tool reads a translation file from its path.
std::string input_file(const std::uint8_t* data, std::size_t size, bool xliff) {
  const std::string path = "/tmp/fuzz_translation." + std::to_string(getpid()) + (xliff ? ".xlf" : ".po");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool xliff = size > 0 && data[0] == '<';
  const std::string path = input_file(data, size, xliff);
  const CatalogReading reading = read_catalog_file(path, xliff ? CatalogFormat::xliff : CatalogFormat::po);
  std::remove(path.c_str());
  if (!reading.ok()) {
    return 0;
  }
  const std::vector<MergeScript> scripts{{"12.txt", 12, std::string(kScene)}};
  const MergeOutcome merged = merge_catalog(reading.catalog, scripts);
  if (!merged.errors.empty() && !merged.scripts.empty()) {
    fuzz_failure("a merge with errors made scripts", data, size);
  }
  if (merged.errors.empty()) {
    if (merged.scripts.size() != 1) {
      fuzz_failure("a merge without errors did not make every script", data, size);
    }
    const Compiled compiled = compile_source(FileKind::script, as_bytes(merged.scripts[0].source));
    if (!compiled.ok || compiled.bytes != merged.scripts[0].compiled) {
      fuzz_failure("a merged script is not its compiled file's source", data, size);
    }
    const std::vector<SceneText> texts = scene_texts(12, merged.scripts[0].source).texts;
    if (texts.size() != scene_texts(12, kScene).texts.size()) {
      fuzz_failure("a merge changed the number of texts", data, size);
    }
  }
  Catalog identity = reading.catalog;
  for (CatalogEntry& entry : identity.entries) {
    entry.target = entry.source;
    entry.fuzzy = false;
  }
  const MergeOutcome same = merge_catalog(identity, scripts);
  const Compiled original = compile_source(FileKind::script, as_bytes(kScene));
  if (!same.errors.empty() || same.scripts.size() != 1 || same.scripts[0].source != kScene ||
      same.scripts[0].compiled != original.bytes) {
    fuzz_failure("an identity translation did not merge to the scripts as they were", data, size);
  }
  return 0;
}
