#include "kit/manifest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "text/source_text.h"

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

std::optional<std::int64_t> integer_field(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  return found->get<std::int64_t>();
}

// A reader of the manifest's JSON that builds no document: it walks the text once, keeping of each entry
// only the fields it knows. It takes what a JSON parser takes (a byte order mark first, any white space,
// escapes, members in any order, the last of a name standing, unknown members skipped) and refuses what
// one refuses, and text nested deeper than a manifest is.
class ManifestReader {
 public:
  explicit ManifestReader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) {
      at_ = 3;
    }
  }

  std::optional<Manifest> read() {
    Manifest manifest;
    bool version_read = false;
    bool outputs_read = false;
    const bool whole = members(1, [&](std::string_view name) {
      if (name == "version") {
        Value value;
        if (!read_value(1, value)) {
          return false;
        }
        version_read = value.kind == Kind::string;
        manifest.version = std::move(value.text);
        return true;
      }
      if (name == "outputs") {
        manifest.outputs.clear();
        if (skip_space(); peek() != '{') {
          outputs_read = false;
          return skip_value(1);
        }
        outputs_read = true;
        return members(2, [&](std::string_view output) { return read_entry(std::string(output), manifest); });
      }
      return skip_value(1);
    });
    skip_space();
    if (!whole || at_ != text_.size() || !version_read || !outputs_read) {
      return std::nullopt;
    }
    return manifest;
  }

 private:
  static constexpr int kDeepest = 3;  // the document, its outputs, an entry
  enum class Kind : std::uint8_t { none, string, integer, other };
  struct Value {
    Kind kind = Kind::none;
    std::string text;
    std::int64_t number = 0;
  };

  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool take(char c) {
    skip_space();
    if (peek() != c) {
      return false;
    }
    ++at_;
    return true;
  }

  // The members of the object that begins here, at `depth`, each handed to `member` with the reader at
  // its value, which `member` reads.
  template <typename Member>
  bool members(int depth, const Member& member) {
    if (depth > kDeepest || !take('{')) {
      return false;
    }
    if (take('}')) {
      return true;
    }
    std::string name;
    do {
      if (skip_space();
          peek() != '"' || !read_string(name) || !take(':') || !member(std::string_view(name))) {
        return false;
      }
    } while (take(','));
    return take('}');
  }

  // The fields of an entry, in the order of kFieldNames.
  enum Field : std::uint8_t {
    input,
    input_size,
    input_time,
    input_changed,
    input_file_id,
    input_device,
    input_hash,
    output_size,
    output_time,
    checked_as,
    diagnostics,
    kFields
  };
  static constexpr std::array<std::string_view, kFields> kFieldNames = {
      "input",      "input_size",  "input_time",  "input_changed", "input_file_id", "input_device",
      "input_hash", "output_size", "output_time", "checked_as",    "diagnostics"};

  bool read_entry(const std::string& name, Manifest& manifest) {
    skip_space();
    if (peek() != '{') {
      manifest.outputs.erase(name);
      return skip_value(2);
    }
    std::array<Value, kFields> fields;
    const bool whole = members(3, [&](std::string_view field) {
      const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), field);
      Value ignored;
      return read_value(3, known == kFieldNames.end() ? ignored : fields[known - kFieldNames.begin()]);
    });
    if (!whole) {
      return false;
    }
    if (std::optional<ManifestEntry> entry = complete_entry(fields)) {
      // Written in the order of their names: each goes at the end.
      manifest.outputs.insert_or_assign(manifest.outputs.end(), name, std::move(*entry));
    } else {
      manifest.outputs.erase(name);
    }
    return true;
  }

  // The entry of the fields, or none when one it needs is missing or not of its kind.
  static std::optional<ManifestEntry> complete_entry(std::array<Value, kFields>& fields) {
    const auto integer = [&](Field field) -> std::optional<std::int64_t> {
      return fields[field].kind == Kind::integer ? std::optional(fields[field].number) : std::nullopt;
    };
    const auto hex = [&](Field field) -> std::optional<std::uint64_t> {
      return fields[field].kind == Kind::string ? hash_value(fields[field].text) : std::nullopt;
    };
    const std::optional<std::uint64_t> hash_number = hex(input_hash);
    const std::optional<std::uint64_t> file_id = hex(input_file_id);
    const std::optional<std::uint64_t> device = hex(input_device);
    // A hash is optional, but one that is there must be one.
    if ((fields[input].kind != Kind::none && fields[input].kind != Kind::string) ||
        (fields[input_hash].kind != Kind::none && !hash_number) || !file_id || !device ||
        !integer(input_changed) || !integer(input_size) || !integer(input_time) || !integer(output_size) ||
        !integer(output_time)) {
      return std::nullopt;
    }
    // The kept diagnostics are optional too, but not half of them.
    const bool diagnosed =
        fields[checked_as].kind == Kind::string && fields[diagnostics].kind == Kind::string;
    return ManifestEntry{.input = std::move(fields[input].text),
                         .input_size = fields[input_size].number,
                         .input_time = fields[input_time].number,
                         .input_changed = fields[input_changed].number,
                         .input_file_id = *file_id,
                         .input_device = *device,
                         .input_hash = hash_number,
                         .output_size = fields[output_size].number,
                         .output_time = fields[output_time].number,
                         .checked_as = diagnosed ? std::move(fields[checked_as].text) : std::string(),
                         .diagnostics = diagnosed ? std::move(fields[diagnostics].text) : std::string()};
  }

  // A value in a container at `depth`: a string or an integer kept, anything else skipped.
  bool read_value(int depth, Value& value) {
    skip_space();
    if (peek() == '"') {
      value.kind = Kind::string;
      return read_string(value.text);
    }
    if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
      return read_number(value);
    }
    value.kind = Kind::other;
    return skip_value(depth);
  }

  // A number: an integer when it has neither fraction nor exponent and fits 64 bits (one above the
  // signed range taken as its unsigned bits, as a JSON parser gives it).
  bool read_number(Value& value) {
    const std::size_t begin = at_;
    const bool negative = peek() == '-';
    at_ += negative ? 1 : 0;
    const auto digits = [&] {
      const std::size_t first = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        ++at_;
      }
      return at_ - first;
    };
    const std::size_t integral_begin = at_;
    const std::size_t integral = digits();
    if (integral == 0 || (integral > 1 && text_[integral_begin] == '0')) {
      return false;
    }
    bool fraction = false;
    if (peek() == '.') {
      ++at_;
      fraction = true;
      if (digits() == 0) {
        return false;
      }
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      fraction = true;
      at_ += peek() == '+' || peek() == '-' ? 1 : 0;
      if (digits() == 0) {
        return false;
      }
    }
    value.kind = Kind::other;
    if (fraction) {
      return holds_as_double(begin);
    }
    std::uint64_t magnitude = 0;
    for (std::size_t k = integral_begin; k < integral_begin + integral; ++k) {
      const auto digit = static_cast<std::uint64_t>(text_[k] - '0');
      if (magnitude > (UINT64_MAX - digit) / 10) {
        return holds_as_double(begin);  // beyond 64 bits: a number of another kind
      }
      magnitude = magnitude * 10 + digit;
    }
    if (negative && magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) {
      return holds_as_double(begin);
    }
    value.kind = Kind::integer;
    value.number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }

  // Whether the number from `begin` to here is within a double's range: a JSON parser refuses one that
  // is not. Out of range, it is too large when its first digit that is not 0 stands before the decimal
  // point once the exponent has moved it (else too small, which is taken as 0).
  bool holds_as_double(std::size_t begin) const {
    const std::string_view number = text_.substr(begin, at_ - begin);
    double ignored = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), ignored).ec !=
        std::errc::result_out_of_range) {
      return true;
    }
    const std::size_t mark = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, mark);
    long long exponent = 0;
    if (mark != std::string_view::npos) {
      const std::string_view digits = number.substr(mark + 1);
      const bool down = digits.starts_with('-');
      for (const char c : digits.substr(digits.starts_with('-') || digits.starts_with('+') ? 1 : 0)) {
        exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
      }
      exponent = down ? -exponent : exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) {
      return true;
    }
    const long long place =
        first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    return place + exponent <= 0;
  }

  // A string whose opening quote is here: its text with the escapes undone; false when it is not JSON's
  // (a control character, an escape it does not have, a lone surrogate, bytes that are not UTF-8).
  bool read_string(std::string& out) {
    out.clear();
    ++at_;
    for (;;) {
      std::size_t end = at_;
      bool ascii = true;
      for (; end < text_.size(); ++end) {
        const auto c = static_cast<unsigned char>(text_[end]);
        if (c == '"' || c == '\\' || c < 0x20) {
          break;
        }
        ascii = ascii && c < 0x80;
      }
      const std::string_view run = text_.substr(at_, end - at_);
      if (!ascii && !well_formed_utf8(run)) {
        return false;
      }
      out.append(run);
      at_ = end;
      if (at_ >= text_.size() || static_cast<unsigned char>(text_[at_]) < 0x20) {
        return false;
      }
      if (text_[at_++] == '"') {
        return true;
      }
      if (!read_escape(out)) {
        return false;
      }
    }
  }

  bool read_escape(std::string& out) {
    const char c = peek();
    ++at_;
    // The escapes of one character, and what each stands for.
    static constexpr std::string_view kEscapes = "\"\\/bfnrt";
    static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    if (const std::size_t escape = kEscapes.find(c); escape != std::string_view::npos) {
      out.push_back(kMeant[escape]);
      return true;
    }
    if (c != 'u') {
      return false;
    }
    std::optional<std::uint32_t> code = hex4();
    if (!code || (*code >= 0xDC00 && *code < 0xE000)) {
      return false;
    }
    if (*code >= 0xD800 && *code < 0xDC00) {
      if (peek() != '\\' || text_.substr(at_ + 1, 1) != "u") {
        return false;
      }
      at_ += 2;
      const std::optional<std::uint32_t> low = hex4();
      if (!low || *low < 0xDC00 || *low >= 0xE000) {
        return false;
      }
      code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(*code, out);
    return true;
  }

  std::optional<std::uint32_t> hex4() {
    if (at_ + 4 > text_.size()) {
      return std::nullopt;
    }
    std::uint32_t code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) {
        return std::nullopt;
      }
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    return code;
  }

  static void append_utf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | code >> 6));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | code >> 12));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | code >> 18));
      out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // Skips the value that begins here, in a container at `depth`.
  bool skip_value(int depth) {
    skip_space();
    switch (peek()) {
      case '"': {
        std::string ignored;
        return read_string(ignored);
      }
      case '{':
        return members(depth + 1, [&](std::string_view) { return skip_value(depth + 1); });
      case '[': {
        ++at_;
        if (depth + 1 > kDeepest) {
          return false;
        }
        if (take(']')) {
          return true;
        }
        do {
          if (!skip_value(depth + 1)) {
            return false;
          }
        } while (take(','));
        return take(']');
      }
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default: {
        Value number;
        return read_number(number);
      }
    }
  }

  bool word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) {
      return false;
    }
    at_ += expected.size();
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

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

std::optional<Manifest> parse_manifest(std::string_view bytes) { return ManifestReader(bytes).read(); }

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
    // A path that is not UTF-8 (a name in another character set on POSIX) cannot be written in JSON as it
    // is, and a path changed on the way would name another file: it is left out.
    if (!entry.input.empty() && well_formed_utf8(entry.input)) {
      fields["input"] = entry.input;
    }
    if (!entry.checked_as.empty() && well_formed_utf8(entry.checked_as) &&
        well_formed_utf8(entry.diagnostics)) {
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
