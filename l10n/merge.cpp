/*
 * Puts translations into the scripts in two stages. The first indexes the entries that are not
 * obsolete by identity, extracts the texts again from each script, settles whether each is kept,
 * faulty or replaced, and splices the replacements into a copy of the source. The second compiles
 * the spliced scripts and runs only when no translation was faulty. Scripts are handed over only
 * if every one compiled, so a caller gets the whole set or none.
 */
#include "l10n/merge.h"

#include <map>

#include "decompile/decompile.h"
#include "script/normalised_lines.h"
#include "text/codec.h"

namespace {

// The character that begins at `at` in the UTF-8 text, and its code point as "U+XXXX".
std::string character_at(std::string_view utf8, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(utf8[at]);
  // The lead byte gives the sequence's length, and the mask below strips its length bits. For C3
  // A9 the length is 2 and the mask 0x1F, so 3 shifted by 6 and joined with 0x29 gives U+00E9.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::string_view character = utf8.substr(at, length);
  std::uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < character.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
  }
  char point[16];
  std::snprintf(point, sizeof point, "U+%04X", static_cast<unsigned>(code));
  std::string shown(1, '"');
  shown.append(character).append("\" (").append(point).append(")");
  return shown;
}

// What ends or cuts a text on its line in the script language: the quote ends it, a "#" begins a code
// the compiler stops at, a full-width space stops it too, and the line's end ends the line.
std::string breaking_character(std::string_view cp932) {
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(cp932[i]);
    // A two-byte character is stepped over whole. Otherwise a second byte of 0x81 followed by "@"
    // (0x40) would be taken for a full-width space.
    if (is_cp932_lead_byte(byte)) {
      if (byte == 0x81 && i + 1 < cp932.size() && static_cast<unsigned char>(cp932[i + 1]) == 0x40) {
        return "a full-width space (U+3000), which stops the compiler";
      }
      ++i;
    } else if (byte == '"') {
      return "a \" ends the text on its line";
    } else if (byte == '#') {
      return "a \"#\" begins a code, which stops the compiler";
    } else if (byte == '\n' || byte == '\r') {
      return "a line end cuts the script's line (\"/\" breaks a message's line)";
    } else if (byte == 0x1A) {
      return "the byte 0x1A ends the script";
    }
  }
  return {};
}

std::string budget_fault(std::string_view cp932, const TextBudget& budget) {
  const std::vector<std::string_view> lines = text_lines(cp932, budget);
  if (static_cast<std::int32_t>(lines.size()) > budget.lines) {
    return "a line too many: " + std::to_string(lines.size()) + " lines, a message holds " +
           std::to_string(budget.lines);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Sizes are CP932 bytes, so a two-byte character counts twice; a line of exactly line_bytes
    // still fits. Only the first line that is too long is reported.
    if (static_cast<std::int32_t>(lines[i].size()) > budget.line_bytes) {
      const std::string which = lines.size() > 1 ? "line " + std::to_string(i + 1) : "the text";
      return which + " holds " + std::to_string(lines[i].size()) + " bytes, above " +
             std::to_string(budget.line_bytes);
    }
  }
  return {};
}

// The translated texts of one script by their place: line, then offset in the stored line.
struct Replacement {
  // Counted in bytes from the start of the stored line, before any replacement on that line is
  // made.
  std::size_t offset = 0;
  std::size_t size = 0;
  std::string bytes;
};

std::string replaced_source(std::string_view source,
                            const std::map<std::int32_t, std::vector<Replacement>>& lines) {
  std::string result;
  result.reserve(source.size());
  const std::vector<std::string_view> pieces = lines_with_ends(source);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Script lines are numbered from 1, the pieces from 0.
    const auto found = lines.find(static_cast<std::int32_t>(i + 1));
    if (found == lines.end()) {
      result += pieces[i];
      continue;
    }
    // Copies up to each replacement, then skips the old text. In the line x "ab", a replacement at
    // offset 3 of size 2 keeps three bytes, adds the new text and resumes at the closing quote.
    // The replacements must be in ascending order without overlap, which is how scene_texts finds
    // them.
    std::size_t at = 0;
    for (const Replacement& replacement : found->second) {
      result += pieces[i].substr(at, replacement.offset - at);
      result += replacement.bytes;
      at = replacement.offset + replacement.size;
    }
    result += pieces[i].substr(at);
  }
  return result;
}

}  // namespace

CheckedTranslation check_translation(std::string_view utf8, const TextBudget& budget) {
  CheckedTranslation checked;
  Cp932Text converted = utf8_to_cp932(utf8);
  if (!converted.ok()) {
    checked.fault = "the character " + character_at(utf8, converted.unmappable_at) + " has no CP932 code";
    return checked;
  }
  checked.bytes = std::move(converted.bytes);
  // The bytes stay filled in when this check or the budget check fails, so callers must test the
  // fault before using them.
  checked.fault = breaking_character(checked.bytes);
  if (checked.fault.empty()) {
    checked.fault = budget_fault(checked.bytes, budget);
  }
  return checked;
}

MergeOutcome merge_catalog(const Catalog& catalog, const std::vector<MergeScript>& scripts) {
  MergeOutcome outcome;
  std::map<std::string, const CatalogEntry*, std::less<>> by_identity;
  for (const CatalogEntry& entry : catalog.entries) {
    if (!entry.obsolete) {
      // The first entry with an identity wins; emplace ignores a later one. The map points into
      // the catalog, which must stay unchanged during the merge.
      by_identity.emplace(entry.identity, &entry);
    }
  }
  Cp932Decoder decoder;
  std::vector<MergedScript> merged;
  for (const MergeScript& script : scripts) {
    std::map<std::int32_t, std::vector<Replacement>> replacements;
    for (const SceneText& text : scene_texts(script.number, script.source).texts) {
      const std::string identity = text.identity();
      const auto keep = [&](std::string why) {
        outcome.kept.push_back({identity, script.name, text.line, std::move(why)});
      };
      const auto found = by_identity.find(identity);
      if (found == by_identity.end()) {
        keep("not in the translation file");
        continue;
      }
      const CatalogEntry& entry = *found->second;
      // Entries matched to a text leave the map, so what remains after the last script belongs to
      // no text. The entry itself lives in the catalog and outlasts the erase.
      by_identity.erase(found);
      // The source is compared first, so an outdated entry is listed as such even when it is also
      // fuzzy or empty.
      if (entry.source != decoder.decode(text.source)) {
        keep("translated from another source text: update the translation file");
      } else if (entry.target.empty()) {
        keep("not translated");
      } else if (entry.fuzzy) {
        keep("fuzzy");
      } else if (CheckedTranslation checked = check_translation(entry.target, text.budget);
                 !checked.fault.empty()) {
        outcome.errors.push_back({identity, script.name, text.line, std::move(checked.fault)});
      } else {
        replacements[text.line].push_back({text.offset, text.source.size(), std::move(checked.bytes)});
      }
    }
    MergedScript result;
    result.source_name = script.name;
    result.compiled_name = std::to_string(script.number) + ".dat";
    result.source = replaced_source(script.source, replacements);
    merged.push_back(std::move(result));
  }
  for (const auto& [identity, entry] : by_identity) {
    outcome.kept.push_back({identity, entry->file, entry->line, "no such text in the scripts"});
  }
  if (!outcome.errors.empty()) {
    return outcome;
  }
  for (MergedScript& script : merged) {
    Compiled compiled = compile_source(FileKind::script, as_bytes(script.source));
    if (!compiled.ok) {
      outcome.errors.push_back({{},
                                script.source_name,
                                0,
                                "the translated script does not compile (" + std::to_string(compiled.code) +
                                    "): " + decoder.decode(compiled.message)});
      continue;
    }
    script.compiled = std::move(compiled.bytes);
  }
  if (outcome.errors.empty()) {
    outcome.scripts = std::move(merged);
  }
  return outcome;
}
