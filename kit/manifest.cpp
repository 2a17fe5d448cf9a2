#include "kit/manifest.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// Hashes are written as sixteen hex digits: JSON numbers do not keep 64 bits everywhere.
std::string hash_text(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (std::size_t i = 16; i-- > 0; hash >>= 4) {
    text[i] = kDigits[hash & 0xF];
  }
  return text;
}

std::optional<std::uint64_t> hash_value(const std::string& text) {
  if (text.size() != 16) {
    return std::nullopt;
  }
  std::uint64_t hash = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) {
      return std::nullopt;
    }
    hash = hash << 4 | static_cast<std::uint64_t>(digit);
  }
  return hash;
}

// Whether the bytes are UTF-8 throughout: a path that is not (a name in another character set on POSIX)
// cannot be written in JSON as it is, and a path changed on the way would name another file.
bool whole_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || at + length > text.size()) {
      return false;
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    const auto second = length > 1 ? static_cast<unsigned char>(text[at + 1]) : 0x80;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

std::optional<std::int64_t> integer_field(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  return found->get<std::int64_t>();
}

std::optional<std::uint64_t> hex_field(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return hash_value(found->get<std::string>());
}

std::optional<ManifestEntry> parse_entry(const nlohmann::json& object) {
  if (!object.is_object()) {
    return std::nullopt;
  }
  // A hash is optional, but one that is there must be one.
  const bool hashed = object.contains("input_hash");
  const std::optional<std::uint64_t> hash_number = hex_field(object, "input_hash");
  const std::optional<std::uint64_t> file_id = hex_field(object, "input_file_id");
  const std::optional<std::uint64_t> device = hex_field(object, "input_device");
  const std::optional<std::int64_t> input_changed = integer_field(object, "input_changed");
  const std::optional<std::int64_t> input_size = integer_field(object, "input_size");
  const std::optional<std::int64_t> input_time = integer_field(object, "input_time");
  const std::optional<std::int64_t> output_size = integer_field(object, "output_size");
  const std::optional<std::int64_t> output_time = integer_field(object, "output_time");
  const auto input = object.find("input");
  const bool input_named = input != object.end();
  if ((input_named && !input->is_string()) || (hashed && !hash_number) || !file_id || !device ||
      !input_changed || !input_size || !input_time || !output_size || !output_time) {
    return std::nullopt;
  }
  // The kept diagnostics are optional too, but not half of them.
  const auto checked_as = object.find("checked_as");
  const auto diagnostics = object.find("diagnostics");
  const bool diagnosed = checked_as != object.end() && checked_as->is_string() &&
                         diagnostics != object.end() && diagnostics->is_string();
  return ManifestEntry{.input = input_named ? input->get<std::string>() : std::string(),
                       .input_size = *input_size,
                       .input_time = *input_time,
                       .input_changed = *input_changed,
                       .input_file_id = *file_id,
                       .input_device = *device,
                       .input_hash = hash_number,
                       .output_size = *output_size,
                       .output_time = *output_time,
                       .checked_as = diagnosed ? checked_as->get<std::string>() : std::string(),
                       .diagnostics = diagnosed ? diagnostics->get<std::string>() : std::string()};
}

// Whether the JSON text nests deeper than `most` arrays and objects: the parser would build every level.
bool nests_deeper(std::string_view text, int most) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      at += c == '\\' ? 1 : 0;
      in_string = c != '"';
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > most) {
        return true;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::uint64_t content_hash(std::span<const unsigned char> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const unsigned char byte : bytes) {
    hash = (hash ^ byte) * 0x100000001b3;
  }
  return hash;
}

std::optional<Manifest> parse_manifest(std::string_view bytes) {
  constexpr int kManifestDepth = 3;
  if (nests_deeper(bytes, kManifestDepth)) {
    return std::nullopt;
  }
  const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
  if (!document.is_object()) {
    return std::nullopt;
  }
  const auto version = document.find("version");
  const auto outputs = document.find("outputs");
  if (version == document.end() || !version->is_string() || outputs == document.end() ||
      !outputs->is_object()) {
    return std::nullopt;
  }
  Manifest manifest{.version = version->get<std::string>(), .outputs = {}};
  for (const auto& [name, object] : outputs->items()) {
    if (std::optional<ManifestEntry> entry = parse_entry(object)) {
      manifest.outputs.emplace(name, std::move(*entry));
    }
  }
  return manifest;
}

std::string manifest_text(const Manifest& manifest) {
  // Written an output to a line, in the order of their names (an ordered_json would find each key by a
  // linear search, which makes a manifest of many outputs quadratic to write).
  std::string text =
      "{\"tool\":\"evkit\",\"version\":" +
      nlohmann::json(manifest.version).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      ",\"outputs\":{";
  const char* separator = "\n";
  for (const auto& [name, entry] : manifest.outputs) {
    nlohmann::json fields = {{"input_size", entry.input_size},
                             {"input_time", entry.input_time},
                             {"input_changed", entry.input_changed},
                             {"input_file_id", hash_text(entry.input_file_id)},
                             {"input_device", hash_text(entry.input_device)},
                             {"output_size", entry.output_size},
                             {"output_time", entry.output_time}};
    if (entry.input_hash) {
      fields["input_hash"] = hash_text(*entry.input_hash);
    }
    if (!entry.input.empty() && whole_utf8(entry.input)) {
      fields["input"] = entry.input;
    }
    if (!entry.checked_as.empty() && whole_utf8(entry.checked_as) && whole_utf8(entry.diagnostics)) {
      fields["checked_as"] = entry.checked_as;
      fields["diagnostics"] = entry.diagnostics;
    }
    text += separator + nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
            ":" + fields.dump();
    separator = ",\n";
  }
  return text + "\n}}\n";
}

namespace {

nlohmann::json fix_json(const Fix& fix) {
  return {{"kind", static_cast<int>(fix.kind)},
          {"line", fix.line},
          {"column", fix.column},
          {"length", fix.length},
          {"text", fix.text}};
}

nlohmann::json diagnostic_object(const Diagnostic& diagnostic) {
  nlohmann::json fixes = nlohmann::json::array();
  for (const Fix& fix : diagnostic.fixes) {
    fixes.push_back(fix_json(fix));
  }
  return {{"file", diagnostic.file},       {"line", diagnostic.line},
          {"column", diagnostic.column},   {"severity", static_cast<int>(diagnostic.severity)},
          {"code", diagnostic.code},       {"message", diagnostic.message},
          {"detail", diagnostic.detail},   {"notes", diagnostic.notes},
          {"command", diagnostic.command}, {"source_line", diagnostic.source_line},
          {"fixes", std::move(fixes)}};
}

bool all_strings(const nlohmann::json& array) {
  return array.is_array() &&
         std::all_of(array.begin(), array.end(), [](const nlohmann::json& item) { return item.is_string(); });
}

std::optional<Diagnostic> parse_diagnostic(const nlohmann::json& object) {
  if (!object.is_object()) {
    return std::nullopt;
  }
  const auto text = [&](const char* name) -> std::optional<std::string> {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? std::optional(found->get<std::string>())
                                                       : std::nullopt;
  };
  const std::optional<std::int64_t> line = integer_field(object, "line");
  const std::optional<std::int64_t> column = integer_field(object, "column");
  const std::optional<std::int64_t> severity = integer_field(object, "severity");
  const auto detail = object.find("detail");
  const auto notes = object.find("notes");
  const auto fixes = object.find("fixes");
  Diagnostic diagnostic;
  const std::optional<std::string> file = text("file");
  const std::optional<std::string> code = text("code");
  const std::optional<std::string> message = text("message");
  const std::optional<std::string> command = text("command");
  const std::optional<std::string> source_line = text("source_line");
  if (!file || !code || !message || !command || !source_line || !line || !column || !severity ||
      (*severity != static_cast<int>(Severity::error) && *severity != static_cast<int>(Severity::warning)) ||
      detail == object.end() || !all_strings(*detail) || notes == object.end() || !all_strings(*notes) ||
      fixes == object.end() || !fixes->is_array()) {
    return std::nullopt;
  }
  diagnostic.file = *file;
  diagnostic.line = static_cast<std::int32_t>(*line);
  diagnostic.column = static_cast<std::int32_t>(*column);
  diagnostic.severity = static_cast<Severity>(*severity);
  diagnostic.code = *code;
  diagnostic.message = *message;
  diagnostic.detail = detail->get<std::vector<std::string>>();
  diagnostic.notes = notes->get<std::vector<std::string>>();
  diagnostic.command = *command;
  diagnostic.source_line = *source_line;
  for (const nlohmann::json& item : *fixes) {
    if (!item.is_object()) {
      return std::nullopt;
    }
    std::int64_t numbers[4] = {};
    const char* const names[4] = {"kind", "line", "column", "length"};
    for (std::size_t k = 0; k < 4; ++k) {
      const std::optional<std::int64_t> number = integer_field(item, names[k]);
      if (!number) {
        return std::nullopt;
      }
      numbers[k] = *number;
    }
    const auto fix_text = item.find("text");
    if (numbers[0] < 0 || numbers[0] > static_cast<int>(FixKind::missing_endif) || fix_text == item.end() ||
        !fix_text->is_string()) {
      return std::nullopt;
    }
    diagnostic.fixes.push_back({.kind = static_cast<FixKind>(numbers[0]),
                                .line = static_cast<std::int32_t>(numbers[1]),
                                .column = static_cast<std::int32_t>(numbers[2]),
                                .length = static_cast<std::int32_t>(numbers[3]),
                                .text = fix_text->get<std::string>()});
  }
  return diagnostic;
}

}  // namespace

std::optional<std::string> diagnostics_text(const std::vector<Diagnostic>& diagnostics) {
  if (diagnostics.empty()) {
    return std::string();
  }
  nlohmann::json array = nlohmann::json::array();
  for (const Diagnostic& diagnostic : diagnostics) {
    array.push_back(diagnostic_object(diagnostic));
  }
  std::string text = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // What was replaced would come back otherwise: such diagnostics are not kept.
  const std::optional<std::vector<Diagnostic>> back = parse_diagnostics(text);
  if (!back || *back != diagnostics) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::vector<Diagnostic>> parse_diagnostics(std::string_view text) {
  std::vector<Diagnostic> diagnostics;
  if (text.empty()) {
    return diagnostics;
  }
  // An array of objects that hold arrays of strings and of objects.
  constexpr int kDiagnosticsDepth = 4;
  if (nests_deeper(text, kDiagnosticsDepth)) {
    return std::nullopt;
  }
  const nlohmann::json array = nlohmann::json::parse(text, nullptr, false);
  if (!array.is_array()) {
    return std::nullopt;
  }
  for (const nlohmann::json& object : array) {
    std::optional<Diagnostic> diagnostic = parse_diagnostic(object);
    if (!diagnostic) {
      return std::nullopt;
    }
    diagnostics.push_back(std::move(*diagnostic));
  }
  return diagnostics;
}
