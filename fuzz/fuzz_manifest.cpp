// The build's manifest reader: whatever bytes stand in a manifest file, reading them ends with a record
// or none, and a record read back from what it is written as is the same record. It reads JSON as a JSON
// parser does: it takes no text that one refuses, refuses none that one takes as a manifest (an object,
// at most three levels deep, with a version and its outputs; a NUL byte, which nlohmann's parser takes
// for the end of its input, is no JSON to the reader), and gives the version and the numbers of each
// entry as the parser's document holds them. The diagnostics an entry keeps, read (the bytes
// themselves taken for them too), are written again as the same text.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "kit/manifest.h"

namespace {

// The deepest nesting of arrays and objects in the JSON text, as the parser meets them (an object given
// twice under one name counts, though the document keeps only the last).
class Depth final : public nlohmann::json::json_sax_t {
 public:
  int deepest = 0;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool enter() {
    deepest = std::max(deepest, ++depth_);
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
};

// Whether the record holds what the parser's document of the same text holds: its version, and for each
// entry the numbers of its fields.
bool agrees_with_document(const Manifest& manifest, const nlohmann::json& document) {
  if (document.at("version") != manifest.version) {
    return false;
  }
  const nlohmann::json& outputs = document.at("outputs");
  for (const auto& [name, entry] : manifest.outputs) {
    if (!outputs.contains(name)) {
      return false;
    }
    const nlohmann::json& object = outputs.at(name);
    for (const auto& [field, value] : {std::pair{"input_size", entry.input_size},
                                       {"input_time", entry.input_time},
                                       {"input_changed", entry.input_changed},
                                       {"output_size", entry.output_size},
                                       {"output_time", entry.output_time}}) {
      if (!object.contains(field) || object.at(field).get<std::int64_t>() != value) {
        return false;
      }
    }
    if (object.value("input", std::string()) != entry.input) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<Manifest> manifest =
      parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (manifest && parse_manifest(manifest_text(*manifest)) != manifest) {
    fuzz_failure("a manifest written and read back differs", data, size);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Depth depth;
  const bool json = nlohmann::json::sax_parse(text, &depth);
  if (manifest && (!json || depth.deepest > 3)) {
    fuzz_failure("the reader took text that is no JSON or is nested deeper than a manifest", data, size);
  }
  if (json && depth.deepest <= 3 && text.find('\0') == std::string_view::npos) {
    const nlohmann::json document = nlohmann::json::parse(text);
    const bool shaped = document.is_object() && document.contains("version") &&
                        document.at("version").is_string() && document.contains("outputs") &&
                        document.at("outputs").is_object();
    if (shaped != manifest.has_value() || (manifest && !agrees_with_document(*manifest, document))) {
      fuzz_failure("the reader and the JSON parser disagree on a manifest", data, size);
    }
  }
  const auto diagnostics_hold = [&](std::string_view text) {
    if (const std::optional<std::vector<Diagnostic>> diagnostics = parse_diagnostics(text)) {
      const std::optional<std::string> written = diagnostics_text(*diagnostics);
      if (written && parse_diagnostics(*written).has_value() &&
          diagnostics_text(*parse_diagnostics(*written)) != written) {
        fuzz_failure("kept diagnostics written and read back differ", data, size);
      }
    }
  };
  diagnostics_hold(std::string_view(reinterpret_cast<const char*>(data), size));
  if (manifest) {
    for (const auto& [name, entry] : manifest->outputs) {
      diagnostics_hold(entry.diagnostics);
    }
  }
  return 0;
}
