/*
 * Answers the editor's requests about a document (hover, completion, signatures, navigation,
 * outline, rename, formatting, quick fixes) and turns diagnostics into the protocol's JSON. A
 * request's handler finds its document with named_file and, where it asks about a position, the
 * character there with cursor; target_at then looks that place up in the file's index, while
 * line_context reads the line as typed. Index places count lines and characters from 1, TextPoint
 * from 0, and the client in units of its own encoding, so results go back through range_json and
 * its callers. Nothing to say is a null or an empty list; a bad request throws FeatureError.
 */
#include "kit/lsp_features.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base/characters.h"
#include "base/file_io.h"
#include "base/numbers.h"
#include "commands/encoders.h"
#include "kit/build_plan.h"
#include "kit/code_explanations.h"
#include "kit/diagnostic_front.h"
#include "kit/language_reference.h"
#include "kit/lsp_format.h"
#include "l10n/text_box.h"
#include "language/command_table.h"
#include "text/codec.h"

namespace {

// Kinds of the protocol's enumerations that the features use.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kCompletionValue = 12;
constexpr int kCompletionKeyword = 14;
constexpr int kSnippetFormat = 2;
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolEnum = 10;
constexpr int kSymbolEnumMember = 22;
constexpr int kSymbolEvent = 24;
constexpr int kMessageWarning = 2;

// The code of the error at a character that CP932 cannot hold: no code of the compiler's, since the
// compiler never sees such a character (an editor saving the file writes a "?" or refuses).
constexpr std::string_view kUnmappableCode = "E000";

// The full-width space (U+3000) in UTF-8: it ends a command's name as a blank would, though the compiler
// refuses it outside quotes.
constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

// Every request handler starts here. A missing member makes at() throw, and a URI the workspace
// does not hold is refused as invalid parameters, so callers can use the reference without a
// check.
WorkspaceFile& named_file(const FeatureContext& context, const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  WorkspaceFile* file = context.workspace.current(uri);
  if (file == nullptr) {
    throw FeatureError(rpc_error::kInvalidParams, "no such document: " + uri);
  }
  return *file;
}

// Turns the client's position into a line and a column in characters, both from 0. The way leads
// through a byte offset in the text, because the client counts in the units of context.encoding,
// which differ from characters as soon as a line holds wide text. A position with no offset is
// refused rather than moved.
TextPoint cursor(const FeatureContext& context, const WorkspaceFile& file, const Json& params) {
  const Json& position = params.at("position");
  const std::optional<std::size_t> offset =
      file.text.offset(position.at("line").get<std::int64_t>(), position.at("character").get<std::int64_t>(),
                       context.encoding);
  if (!offset) {
    throw FeatureError(rpc_error::kInvalidParams, "the position lies outside the document");
  }
  return file.text.point(*offset);
}

// The way back from cursor: takes a 0-based line and a column in characters and gives the column
// in the client's units.
Json position_json(const FeatureContext& context, const WorkspaceFile& file, std::size_t line,
                   std::size_t column) {
  return {{"line", line}, {"character", file.text.character(line, column, context.encoding)}};
}

// The range stays on one line and its end is exclusive: begin 6 and end 8 cover the two characters
// at 6 and 7, and equal columns make an empty range.
Json range_json(const FeatureContext& context, const WorkspaceFile& file, std::size_t line, std::size_t begin,
                std::size_t end) {
  return {{"start", position_json(context, file, line, begin)},
          {"end", position_json(context, file, line, end)}};
}

// A place of the index (1-based, in characters) as a range.
Json place_range(const FeatureContext& context, const WorkspaceFile& file, const SourcePlace& place) {
  // A place with line or column 0 lands on the first one. Without the clamp the subtraction would
  // give -1, which becomes a huge number as std::size_t.
  const auto line = static_cast<std::size_t>(std::max(place.line - 1, 0));
  const auto column = static_cast<std::size_t>(std::max(place.column - 1, 0));
  return range_json(context, file, line, column,
                    column + static_cast<std::size_t>(std::max(place.length, 0)));
}

// The form that definition-like answers need: a range together with the document it lies in.
Json place_location(const FeatureContext& context, const WorkspaceFile& file, const SourcePlace& place) {
  return {{"uri", file.uri}, {"range", place_range(context, file, place)}};
}

// An empty range at the very beginning stands for the file as a whole; definition and references
// use it to point at a script itself rather than at a place in it.
Json file_start(const WorkspaceFile& file) {
  const Json start = {{"line", 0}, {"character", 0}};
  return {{"uri", file.uri}, {"range", {{"start", start}, {"end", start}}}};
}

// Whether the cursor stands on the place or right after it.
bool on_place(const SourcePlace& place, const TextPoint& at) {
  // The cursor counts from 0 and the place from 1, hence the + 1. The end is inclusive, so a place
  // at column 7 of length 2 matches cursor columns 6, 7 and 8; 8 is the position right after its
  // last character, where the cursor stands when the number has just been typed.
  const auto column = static_cast<std::int64_t>(at.column) + 1;
  return static_cast<std::int64_t>(at.line) + 1 == place.line && column >= place.column &&
         column <= place.column + place.length;
}

// What a cursor can name across files: a script ID (a GOTO's, a SELECT answer's, a table's first
// column) or a flag.
struct Target {
  // Defaults to none, so a Target returned as {} means that the cursor names nothing that can be
  // followed or renamed.
  enum class Kind : std::uint8_t { none, script, flag } kind = Kind::none;
  std::int32_t number = 0;
  SourcePlace at;
};

// Looks only at places the index recorded, so a number in a line that has no place there yields
// none even if it reads like a script ID. In a table only the script ID column counts. In a script
// the links are tried before the flags, and the first place that holds the cursor wins.
Target target_at(const WorkspaceFile& file, const TextPoint& at) {
  if (file.table) {
    for (const TriggerEntry& entry : file.triggers.triggers) {
      if (on_place(entry.at, at)) {
        return {Target::Kind::script, entry.script_id, entry.at};
      }
    }
    return {};
  }
  for (const ScriptLink& link : file.script.links) {
    if (on_place(link.at, at)) {
      return {Target::Kind::script, link.target, link.at};
    }
  }
  for (const FlagUse& use : file.script.flags) {
    if (on_place(use.at, at)) {
      return {Target::Kind::flag, use.flag, use.at};
    }
  }
  return {};
}

// The parameters' names, as the table's layout gives them.
std::vector<std::string> parameter_labels(const Command& command) {
  // The labels are copied into strings in parameter order; their position in this list is what the
  // snippet's tab stops and the active parameter of signature_help refer to.
  std::vector<std::string> labels;
  for (const ParameterInfo& parameter : command.layout->parameter_list()) {
    labels.emplace_back(parameter.name);
  }
  return labels;
}

// Builds "NAME first, second: what it does". signature_help uses this as the signature's label,
// and the client finds each parameter to highlight by searching for its label in that text, so the
// names must appear here exactly as parameter_labels gives them.
std::string synopsis(const Command& command) {
  std::string text(command.spelling);
  const std::vector<std::string> labels = parameter_labels(command);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    text += (i == 0 ? " " : ", ") + labels[i];
  }
  text += ": ";
  text += command.layout->synopsis;
  return text;
}

// The command's reference, as docs/language.md has it.
std::string command_markdown(const Command& command) { return command_reference(command); }

// The script line of a 0-based line number, or null when the line holds no command.
const ScriptLine* script_line(const WorkspaceFile& file, std::size_t line) {
  const auto& lines = file.script.lines;
  // The binary search relies on the index keeping its lines in ascending order. It finds the first
  // line not before the wanted one, so the number must still be compared: a blank or comment line
  // would otherwise be answered with the next command.
  const auto found =
      std::lower_bound(lines.begin(), lines.end(), static_cast<std::int32_t>(line) + 1,
                       [](const ScriptLine& l, std::int32_t number) { return l.line < number; });
  return found != lines.end() && found->line == static_cast<std::int32_t>(line) + 1 ? &*found : nullptr;
}

// The byte of a line at a column in characters.
std::size_t byte_at(std::string_view line, std::size_t column) {
  // Steps over whole UTF-8 characters, since line is bytes while the column counts characters. A
  // column past the end stops at the end, and the final min covers a last character whose lead
  // byte promises more bytes than the line has.
  std::size_t at = 0;
  for (std::size_t k = 0; k < column && at < line.size(); ++k) {
    at += utf8_character_bytes(static_cast<unsigned char>(line[at]));
  }
  return std::min(at, line.size());
}

// Where the typing on a command line stands: the command's name, and which parameter the cursor is in
// (commas outside quotes before it), or that it is still in the name or inside quotes.
struct LineContext {
  // Offsets are relative to the line. name is a view into the line given to line_context and lives
  // no longer than that text.
  std::size_t name_begin = 0;  // bytes
  std::string_view name;
  bool in_name = false;
  bool in_quotes = false;
  std::size_t parameter = 0;
};

// Reads the line as typed, without the index, so it also works on a line that is half written or
// that the compiler would refuse.
LineContext line_context(std::string_view line, std::size_t cursor_byte) {
  LineContext context;
  const std::string_view before = line.substr(0, cursor_byte);
  // Blanks are skipped only up to the cursor. With the cursor inside the indentation, nothing but
  // blanks stands before it, so the name begins at the cursor and completion inserts there.
  context.name_begin = std::min(before.find_first_not_of(" \t"), before.size());
  // The end of the name is sought in the whole line, not just before the cursor, so a cursor in
  // the middle of a name still gets all of it.
  const std::size_t name_end = std::min({line.find_first_of(" \t", context.name_begin),
                                         line.find(kFullWidthSpace, context.name_begin), line.size()});
  context.name = line.substr(context.name_begin, name_end - context.name_begin);
  // Right after the last letter still counts as in the name; the parameters begin with the blank
  // that follows.
  context.in_name = cursor_byte <= name_end;
  // Only text between the name and the cursor is counted. In "CHILR 45, 2" a cursor after 45 has
  // passed no comma and is in parameter 0; at the end of the line it has passed one and is in
  // parameter 1. A comma inside quotes belongs to the text and counts for nothing.
  for (std::size_t i = name_end; i < before.size(); ++i) {
    if (before[i] == '"') {
      context.in_quotes = !context.in_quotes;
    } else if (before[i] == ',' && !context.in_quotes) {
      ++context.parameter;
    } else if (before[i] == '/' && i + 1 < before.size() && before[i + 1] == '/' && !context.in_quotes) {
      context.in_quotes = true;  // a comment: nothing to offer
    }
  }
  return context;
}

// The scripts of the workspace by number: the first file of each number.
std::map<std::int32_t, const WorkspaceFile*> scripts_by_number(Workspace& workspace) {
  // Ordered by number, so the completion list comes out in ascending script ID. emplace leaves an
  // existing entry alone, which is how the first file of a number is kept. The pointers refer to
  // the workspace's own files and are meant for use within the request.
  std::map<std::int32_t, const WorkspaceFile*> scripts;
  for (const auto& [path, file] : workspace.files()) {
    if (!file.table) {
      scripts.emplace(file.script.number, &file);
    }
  }
  return scripts;
}

Json script_id_items(Workspace& workspace) {
  Json items = Json::array();
  for (const auto& [number, file] : scripts_by_number(workspace)) {
    // The separator's position plus one begins the file name; with no separator in the path, npos
    // + 1 wraps to 0 and the whole path is shown.
    Json item = {{"label", std::to_string(number)},
                 {"kind", kCompletionValue},
                 {"detail", file->path.substr(file_name_separator(file->path) + 1)}};
    // The script's first message tells the translator or writer which scene the number stands for;
    // a script without messages simply has no documentation.
    if (!file->script.messages.empty()) {
      item["documentation"] = file->script.messages.front().text;
    }
    items.push_back(std::move(item));
  }
  return items;
}

Json command_items(const FeatureContext& context, const WorkspaceFile& file, std::size_t line,
                   std::size_t begin, std::size_t end) {
  Json items = Json::array();
  // One range serves every item: the part of the name already typed, which the chosen command
  // replaces instead of being added behind it.
  const Json range = range_json(context, file, line, begin, end);
  for (const Command& command : command_table()) {
    std::string snippet(command.spelling);
    const std::vector<std::string> labels = parameter_labels(command);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Writes the parameters as numbered tab stops, from 1: two parameters give "NAME ${1:first},
      // ${2:second}", so the editor walks from one to the next with the label as the text to
      // overwrite. A command without parameters is its bare name.
      snippet += (i == 0 ? " ${" : ", ${") + std::to_string(i + 1) + ":" + labels[i] + "}";
    }
    items.push_back({{"label", command.spelling},
                     {"kind", kCompletionKeyword},
                     {"detail", synopsis(command)},
                     {"documentation", {{"kind", "markdown"}, {"value", command_markdown(command)}}},
                     {"insertTextFormat", kSnippetFormat},
                     {"textEdit", {{"range", range}, {"newText", snippet}}}});
  }
  return items;
}

// A number's hover: what it names, or how its field keeps it (null: a number of no field).
std::string number_markdown(const Target& target, std::string_view written, const FieldLayout* field) {
  // The order of the cases matters: what the index knows the number to be comes first, then a
  // value its field refuses, then how a field stores it, and last the plain value. The refused,
  // stored and plain cases return at once; only flags and script IDs reach the comparison at the
  // end.
  const std::int32_t value = decimal_value(written);
  const std::uint8_t width = field == nullptr ? 0 : field->width;
  std::string text = "`";
  text += written;
  text += "`";
  if (target.kind == Target::Kind::flag) {
    text += ": flag " + std::to_string(target.number);
  } else if (target.kind == Target::Kind::script) {
    text += ": script ID " + std::to_string(target.number);
  } else if (field != nullptr && field->conversion == Conversion::checked &&
             field_refusal(*field, value) != 0) {
    return text + ": outside " + std::to_string(field->min) + " to " + std::to_string(field->max) +
           ": refused with " + std::to_string(field_refusal(*field, value));
  } else if (width != 0) {
    // Cutting keeps the low bits: 300 in a one-byte field gives 300 & 0xFF = 44, and the hover
    // then adds that 44 is the low 8 bits of 300. A number that fits is shown without the
    // addition.
    const std::int32_t kept = value & (width == 1 ? 0xFF : 0xFFFF);
    text += ": stored in " + std::string(width == 1 ? "one byte" : "two bytes") + ", the game gets " +
            std::to_string(kept);
    if (kept != value) {
      text +=
          std::string(" (the low ") + (width == 1 ? "8" : "16") + " bits of " + std::to_string(value) + ")";
    }
    return text;
  } else {
    return text + ": the value " + std::to_string(value);
  }
  // target.number is what the index holds, value what the line says. They differ when the written
  // number is larger than 16 bits, for instance 65537 held as 1, and the hover then shows both.
  if (target.number != value) {
    text += " (the low 16 bits of " + std::to_string(value) + ")";
  }
  return text;
}

// The number under the cursor in a line: its first byte and its end, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> number_under(std::string_view line, std::size_t at) {
  // Grows from the cursor in both directions, so it works in front of, inside and right behind the
  // digits. In "CHILR 45, 2" byte 7 lies between 4 and 5: begin goes back to 6, end forward to 8.
  std::size_t begin = at;
  while (begin > 0 && is_digit(line[begin - 1])) {
    --begin;
  }
  std::size_t end = at;
  while (end < line.size() && is_digit(line[end])) {
    ++end;
  }
  if (begin == end) {
    return std::nullopt;
  }
  // A sign directly before the digits belongs to the number, so that the value shown is the signed
  // one. It is added only after digits were found; a cursor at a lone sign gives nothing.
  if (begin > 0 && (line[begin - 1] == '-' || line[begin - 1] == '+')) {
    --begin;
  }
  return std::pair{begin, end};
}

Json markdown_hover(std::string text) {
  return {{"contents", {{"kind", "markdown"}, {"value", std::move(text)}}}};
}

// Puts a symbol into the innermost open block, or at the top level when none is open. A block on
// the stack must already have its "children" array.
void add_symbol_to(std::vector<Json>& stack, Json& roots, Json symbol) {
  if (stack.empty()) {
    roots.push_back(std::move(symbol));
  } else {
    stack.back()["children"].push_back(std::move(symbol));
  }
}

Json diagnostic_json(const FeatureContext& context, const WorkspaceFile& file, const Diagnostic& diagnostic) {
  const auto line = static_cast<std::size_t>(std::max(diagnostic.line - 1, 0));
  const auto column = static_cast<std::size_t>(std::max(diagnostic.column - 1, 0));
  const Json range = range_json(context, file, line, column, diagnostic.line == 0 ? column : column + 1);
  Json related = Json::array();
  // The protocol lets related information exist only with a location; details and notes have none
  // of their own and take the diagnostic's range.
  for (const std::vector<std::string>* texts : {&diagnostic.detail, &diagnostic.notes}) {
    for (const std::string& text : *texts) {
      related.push_back({{"location", {{"uri", file.uri}, {"range", range}}}, {"message", text}});
    }
  }
  Json item = {{"range", range},
               {"severity", diagnostic.severity == Severity::error ? kSeverityError : kSeverityWarning},
               {"code", diagnostic.code},
               {"source", "evkit"},
               {"message", diagnostic.message.empty() ? diagnostic.code : diagnostic.message}};
  if (!related.empty()) {
    item["relatedInformation"] = std::move(related);
  }
  // The link is added only when the page is installed and the code has an explanation, so that the
  // anchor after the "#" has something to point to.
  if (!context.codes_page.empty() && explain_code(diagnostic.code, Language::english)) {
    item["codeDescription"] = {{"href", std::string(context.codes_page) + "#" + diagnostic.code}};
  }
  return item;
}

// Calls `place` with each place of the file that names the flag or the script ID `number`.
template <typename Place>
void for_each_place(const WorkspaceFile& file, Target::Kind kind, std::int32_t number, Place&& place) {
  // Script IDs stand in different parts of the index: a table has them in its trigger rows, a
  // script in its links. Flags occur in scripts only, so a table is passed over for them.
  if (kind == Target::Kind::script && file.table) {
    for (const TriggerEntry& entry : file.triggers.triggers) {
      if (entry.script_id == number) {
        place(entry.at);
      }
    }
  } else if (kind == Target::Kind::script) {
    for (const ScriptLink& link : file.script.links) {
      if (link.target == number) {
        place(link.at);
      }
    }
  } else if (!file.table) {
    for (const FlagUse& use : file.script.flags) {
      if (use.flag == number) {
        place(use.at);
      }
    }
  }
}

// How many places a refused rename names before it counts the rest.
constexpr std::size_t kPlacesNamed = 5;

// Where the workspace uses the flag or the script ID `number`, as "path:line:column" (a script ID is also
// used by a script of that number: "path").
std::vector<std::string> places_of(const FeatureContext& context, Target::Kind kind, std::int32_t number) {
  std::vector<std::string> places;
  for (const auto& [path, file] : context.workspace.files()) {
    // A script owns its number by its file, not by a place in its text, so the path alone is
    // listed. This makes rename refuse a number that a script has even when nothing links to it.
    if (kind == Target::Kind::script && !file.table && file.script.number == number) {
      places.push_back(path);
    }
    for_each_place(file, kind, number, [&places, &where = path](const SourcePlace& at) {
      places.push_back(where + ":" + std::to_string(at.line) + ":" + std::to_string(at.column));
    });
  }
  return places;
}

// The workspace edit of a rename: the text edits of each file, and the files renamed after them. A
// client that renames files gets documentChanges (each open document with its version); another gets
// changes, and a message naming the files it must rename itself.
class Renaming {
 public:
  // Keeps a reference to the context, which must outlive this object. Calls to replace and
  // rename_file may come in any order, since edit puts the results in the order the client needs.
  explicit Renaming(const FeatureContext& context) : context_(context) {}

  void replace(const WorkspaceFile& file, const SourcePlace& place, const std::string& text) {
    // Edits are collected per document, as the protocol wants one list for each. Their ranges all
    // refer to the text as it is now; the client applies one document's edits together, so no
    // range has to be shifted for the others.
    edits_[file.uri].push_back({{"range", place_range(context_, file, place)}, {"newText", text}});
    // The version is looked at only on the document's first edit. It stays null for a file that is
    // not open in the editor, which tells the client that the content on disk counts.
    if (const auto [it, fresh] = versions_.emplace(file.uri, Json()); fresh && file.open) {
      it->second = file.version;
    }
  }

  // The file's name with `number` in place of the digits it begins with (a name without them is kept).
  void rename_file(const WorkspaceFile& file, const std::string& number) {
    // Only the digits that begin the file name change: "ev/12_inn.txt" renamed to 45 becomes
    // "ev/45_inn.txt". Digits in a folder's name or later in the file name are left alone.
    const std::size_t separator = file_name_separator(file.path);
    const std::size_t name_at = separator == std::string::npos ? 0 : separator + 1;
    std::size_t digits_end = name_at;
    while (digits_end < file.path.size() && is_digit(file.path[digits_end])) {
      ++digits_end;
    }
    if (digits_end == name_at) {
      return;
    }
    const std::string path = file.path.substr(0, name_at) + number + file.path.substr(digits_end);
    // Both forms are recorded here, the operation for a client that can rename and the sentence
    // for one that cannot; edit uses one of them.
    renames_.push_back({{"kind", "rename"}, {"oldUri", file.uri}, {"newUri", uri_from_path(path)}});
    unrenamed_.push_back(file.path + " to " + path);
  }

  // Changes nothing in the object, but may add a message to the context's notices, so it should be
  // called once per rename.
  Json edit() const {
    if (!context_.renames_files) {
      // The text edits are sent all the same, and the user is told to rename the files by hand,
      // because the scripts' numbers would otherwise no longer agree with the edited links. With
      // no notices list the message is dropped.
      if (!unrenamed_.empty() && context_.notices != nullptr) {
        std::string text = "evkit: this editor does not rename files; rename";
        for (std::size_t i = 0; i < unrenamed_.size(); ++i) {
          text += (i == 0 ? " " : ", ") + unrenamed_[i];
        }
        context_.notices->push_back(
            notification_message("window/showMessage", {{"type", kMessageWarning}, {"message", text}}));
      }
      return {{"changes", edits_.empty() ? Json::object() : Json(edits_)}};
    }
    Json changes = Json::array();
    // Text edits come before file renames, since the client carries out documentChanges in order
    // and the edits name the files by their old URIs. at() finds every version because replace
    // fills both maps together.
    for (const auto& [uri, edits] : edits_) {
      changes.push_back({{"textDocument", {{"uri", uri}, {"version", versions_.at(uri)}}}, {"edits", edits}});
    }
    for (const Json& rename : renames_) {
      changes.push_back(rename);
    }
    return {{"documentChanges", changes}};
  }

 private:
  const FeatureContext& context_;
  std::map<std::string, Json> edits_;     // by uri
  std::map<std::string, Json> versions_;  // by uri: an open document's version, else null
  std::vector<Json> renames_;
  std::vector<std::string> unrenamed_;  // "old to new", for a client that renames no file
};

// What a fix does, as the editor's menu of quick fixes lists it.
std::string fix_title(const Fix& fix, Language language) {
  // The Japanese titles pass through cp932_to_utf8, so their literals and the fix's text have to
  // be CP932 bytes here; the protocol itself carries UTF-8.
  const bool english = language == Language::english;
  switch (fix.kind) {
    case FixKind::spelling:
      return english ? "Change to " + fix.text : cp932_to_utf8(fix.text + " に直す");
    case FixKind::full_width_space:
      return english ? std::string("Replace the full-width space with a blank")
                     : cp932_to_utf8("全角スペースを半角スペースにする");
    case FixKind::missing_endif:
      return english ? std::string("Add the missing ENDIF") : cp932_to_utf8("足りない ENDIF を加える");
  }
  return {};
}

}  // namespace

// Gives the full list for one document: first the characters that CP932 cannot hold, which only
// the UTF-8 text in the editor shows, then the findings handed in.
Json diagnostics_json(const FeatureContext& context, const WorkspaceFile& file,
                      const std::vector<Diagnostic>& found) {
  Json diagnostics = Json::array();
  for (const TextPoint& at : file.unmappable) {
    diagnostics.push_back(
        {{"range", range_json(context, file, at.line, at.column, at.column + 1)},
         {"severity", kSeverityError},
         {"code", kUnmappableCode},
         {"source", "evkit"},
         {"message", context.language == Language::japanese
                         ? cp932_to_utf8("Shift-JIS (CP932) で表せない文字です。")
                         : std::string("This character cannot be stored in Shift-JIS (CP932).")}});
  }
  for (const Diagnostic& diagnostic : found) {
    diagnostics.push_back(diagnostic_json(context, file, diagnostic));
  }
  return diagnostics;
}

// Gathers what can be found only by looking at several files, grouped by the path each finding
// names, so that the caller can add them to that document's own diagnostics. A file without
// findings has no entry.
std::map<std::string, std::vector<Diagnostic>> findings_across(Workspace& workspace,
                                                               const CheckOptions& options) {
  std::map<std::string, std::vector<Diagnostic>> by_path;
  // Without a folder only single documents are known, and a script missing from the workspace
  // would say nothing about the scenario.
  if (!workspace.has_folders()) {
    return by_path;
  }
  // The workspace's inputs of one number, as check and build tell them, then the findings across files.
  std::vector<CheckInput> inputs;
  for (const auto& [path, file] : workspace.files()) {
    inputs.push_back({.shown = path, .problem = {}});
  }
  // operator[] copies the path as the key before push_back moves the diagnostic, so reading
  // diagnostic.file in the same statement is fine. The same holds for the loop below.
  for (Diagnostic& diagnostic : output_conflicts(inputs, options.language)) {
    by_path[diagnostic.file].push_back(std::move(diagnostic));
  }
  ScenarioIndex index = workspace.connections();
  for (Diagnostic& diagnostic : cross_file_findings(index, options)) {
    by_path[diagnostic.file].push_back(std::move(diagnostic));
  }
  return by_path;
}

// Tries the kinds of hover from the most definite to the least: the command's name, then the text
// box around the cursor, then the number under it. A null answer shows nothing.
Json hover(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const TextPoint at = cursor(context, file, params);
  const std::string_view line = file.text.line(at.line);
  const std::size_t at_byte = byte_at(line, at.column);
  const Target target = target_at(file, at);
  const auto number = number_under(line, at_byte);
  if (file.table) {
    // In a table only script IDs have a hover; the other columns have no target. No field is
    // passed, as a table's columns are not parameters of a command.
    return target.kind == Target::Kind::none || !number
               ? Json()
               : markdown_hover(number_markdown(
                     target, line.substr(number->first, number->second - number->first), nullptr));
  }
  // A line the compiler refuses (a full-width space outside quotes) has no place in the index: its
  // command is the name it begins with.
  const ScriptLine* script_line_at = script_line(file, at.line);
  const LineContext typed_here = line_context(line, at_byte);
  // The index's name is preferred; the typed one stands in for lines the index lacks. If neither
  // gives a command, the line is blank, a comment or unknown, and there is nothing to explain.
  const Command* command =
      find_command(script_line_at != nullptr ? std::string_view(script_line_at->command) : typed_here.name);
  if (script_line_at == nullptr && command == nullptr) {
    return Json();
  }
  if (script_line_at != nullptr ? on_place(script_line_at->name_at, at) : typed_here.in_name) {
    return command == nullptr ? Json() : markdown_hover(command_markdown(*command));
  }
  // Inside a text: its box as the game shows it. The place in the stored line is in CP932 bytes.
  if (const std::optional<std::string> box =
          text_box_markdown(file.cp932, at.line + 1, utf8_to_cp932(line.substr(0, at_byte)).bytes.size());
      box.has_value()) {
    return markdown_hover(*box);
  }
  if (!number) {
    return Json();
  }
  // Read again from the number's first byte, not from the cursor, so that the commas counted are
  // those before the number itself. in_quotes is also set within a comment, so digits there get no
  // hover.
  const LineContext typed = line_context(line, number->first);
  if (typed.in_quotes) {
    return Json();
  }
  // The bound is checked before the cast to 8 bits; a line with very many commas would otherwise
  // wrap around to a low parameter. A parameter without a field gives null, which number_markdown
  // takes.
  const FieldLayout* field =
      command != nullptr && typed.parameter < kMaxParameters
          ? parameter_field(*command->layout, static_cast<std::uint8_t>(typed.parameter))
          : nullptr;
  const std::string_view written = line.substr(number->first, number->second - number->first);
  std::string text = number_markdown(target, written, field);
  if (command != nullptr && typed.parameter == 0 && contains(roles(*command), Role::names_speaker) &&
      context.project != nullptr) {
    // The speaker as the cast table names it: the number as its field keeps it.
    std::int32_t speaker = std::atoi(std::string(written).c_str());
    // The mask keeps the bits of the field: width 1 gives (1 << 8) - 1 = 255, so a written 300 is
    // looked up as speaker 44, the one the game will use. A width of 4 is left out, as shifting a
    // 32-bit value by 32 is undefined.
    if (field != nullptr && field->width < 4) {
      speaker &= static_cast<std::int32_t>((1U << (8U * field->width)) - 1U);
    }
    text += "\n\nSpeaker: " + context.project->cast.display_name(speaker);
  }
  return markdown_hover(std::move(text));
}

// Offers commands while the name is being typed and script IDs where a number names a script;
// anywhere else the list is empty. isIncomplete is false, so the client narrows the list by itself
// as typing goes on.
Json completion(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const TextPoint at = cursor(context, file, params);
  const std::string_view line = file.text.line(at.line);
  const std::size_t at_byte = byte_at(line, at.column);
  Json items = Json::array();
  if (file.table) {
    // Script IDs belong to a table's first column, which ends at the first comma; a filter row
    // begins with one and so gets no offer.
    if (line.substr(0, at_byte).find(',') == std::string_view::npos) {
      items = script_id_items(context.workspace);
    }
    return {{"isIncomplete", false}, {"items", items}};
  }
  const LineContext typed = line_context(line, at_byte);
  if (typed.in_name) {
    // line is a view into the document's text, so the distance between the two pointers is the
    // line's byte offset; adding name_begin and asking for the point turns it into a column in
    // characters. This would break if line were a copy.
    const std::size_t begin =
        file.text.point(static_cast<std::size_t>(line.data() - file.text.text().data()) + typed.name_begin)
            .column;
    items = command_items(context, file, at.line, begin, at.column);
  } else if (const Command* command = find_command(typed.name);
             !typed.in_quotes && command != nullptr && names_script(*command, typed.parameter)) {
    // Reached only outside quotes and comments, for a known command whose parameter at the cursor
    // takes a script ID.
    items = script_id_items(context.workspace);
  }
  return {{"isIncomplete", false}, {"items", items}};
}

// Shown from the first blank after the name onwards, inside quoted texts too. Tables have no
// commands and give null.
Json signature_help(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const TextPoint at = cursor(context, file, params);
  const std::string_view line = file.text.line(at.line);
  const LineContext typed = line_context(line, byte_at(line, at.column));
  const Command* command = file.table ? nullptr : find_command(typed.name);
  if (command == nullptr || typed.in_name) {
    return Json();
  }
  const std::vector<std::string> labels = parameter_labels(*command);
  Json parameters = Json::array();
  for (const std::string& label : labels) {
    parameters.push_back({{"label", label}});
  }
  Json signature = {{"label", synopsis(*command)},
                    {"documentation", {{"kind", "markdown"}, {"value", command_markdown(*command)}}},
                    {"parameters", parameters}};
  // Extra commas keep the last parameter marked: with three labels, a cursor in parameter 5 gives
  // min(5, 2) = 2. A command without parameters gives 0, since size() - 1 would wrap.
  const std::size_t active = labels.empty() ? 0 : std::min(typed.parameter, labels.size() - 1);
  return {{"signatures", Json::array({signature})}, {"activeSignature", 0}, {"activeParameter", active}};
}

Json definition(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const Target target = target_at(file, cursor(context, file, params));
  Json locations = Json::array();
  // A flag has no place that defines it, so only a script ID leads anywhere; its definition is the
  // script file of that number.
  if (target.kind != Target::Kind::script) {
    return locations;
  }
  // Does not stop at the first match: when several scripts share the number, the editor gets all
  // of them to choose from.
  for (const auto& [path, other] : context.workspace.files()) {
    if (!other.table && other.script.number == target.number) {
      locations.push_back(file_start(other));
    }
  }
  return locations;
}

Json references(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const Target target = target_at(file, cursor(context, file, params));
  // The client may leave the context out, which counts as no. The declaration of a script ID is
  // the script's own file; for a flag the setting changes nothing.
  const bool declarations =
      params.contains("context") && params["context"].value("includeDeclaration", false);
  Json locations = Json::array();
  for (const auto& [path, other] : context.workspace.files()) {
    // Each file is searched in the part of the index that can name the target: flags in scripts,
    // script IDs in a table's rows or a script's links. With no target none of the branches
    // applies and the list stays empty.
    if (target.kind == Target::Kind::flag && !other.table) {
      for (const FlagUse& use : other.script.flags) {
        if (use.flag == target.number) {
          locations.push_back(place_location(context, other, use.at));
        }
      }
    } else if (target.kind == Target::Kind::script && other.table) {
      for (const TriggerEntry& entry : other.triggers.triggers) {
        if (entry.script_id == target.number) {
          locations.push_back(place_location(context, other, entry.at));
        }
      }
    } else if (target.kind == Target::Kind::script) {
      if (declarations && other.script.number == target.number) {
        locations.push_back(file_start(other));
      }
      for (const ScriptLink& link : other.script.links) {
        if (link.target == target.number) {
          locations.push_back(place_location(context, other, link.at));
        }
      }
    }
  }
  return locations;
}

// Builds the outline. A table gives a flat list with one entry per script row; a script gives a
// tree in which blocks hold the jumps, questions and inner blocks between their first and last
// line.
Json document_symbols(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  Json roots = Json::array();
  if (file.table) {
    for (const TriggerEntry& entry : file.triggers.triggers) {
      const Json range = place_range(context, file, entry.at);
      roots.push_back({{"name", "script " + std::to_string(entry.script_id)},
                       {"detail", "trigger " + std::to_string(entry.trigger_type) + ", priority " +
                                      std::to_string(entry.priority) + ", " +
                                      std::to_string(entry.filter_count) + " filters"},
                       {"kind", kSymbolEvent},
                       {"range", range},
                       {"selectionRange", range}});
    }
    return roots;
  }
  // Blocks opened and not yet closed, innermost last. They are kept out of the tree until closed,
  // because their range and children are not complete before.
  std::vector<Json> open_blocks;
  auto close_block = [&](std::size_t last_line) {
    // Taken off the stack before it is added, so that it goes into the block around it, or to the
    // top level, and not into itself.
    Json block = std::move(open_blocks.back());
    open_blocks.pop_back();
    block["range"]["end"] = position_json(context, file, last_line, file.text.line(last_line).size());
    add_symbol_to(open_blocks, roots, std::move(block));
  };
  // Walks through the links alongside the lines, each link being passed once. This needs both
  // lists in ascending line order.
  auto links = file.script.links.begin();
  for (const ScriptLine& line : file.script.lines) {
    const auto index = static_cast<std::size_t>(line.line - 1);
    const Json name_range = place_range(context, file, line.name_at);
    const Json whole = range_json(context, file, index, 0, file.text.line(index).size());
    // A line whose command is not in the table has no row; it gets no role and so neither opens
    // nor closes a block.
    const Role roles = line.row != nullptr ? ::roles(*line.row) : Role::none;
    if (contains(roles, Role::opens_block)) {
      open_blocks.push_back({{"name", line.command + " " + line.parameters},
                             {"kind", kSymbolNamespace},
                             {"range", whole},
                             {"selectionRange", name_range},
                             {"children", Json::array()}});
    } else if (contains(roles, Role::closes_block) && !open_blocks.empty()) {
      // Closes the innermost block by nesting alone; the numbers of the two lines are not compared
      // here. A closing line with nothing open is passed over.
      close_block(index);
    }
    Json choices = Json::array();
    std::string question;
    for (; links != file.script.links.end() && links->at.line <= line.line; ++links) {
      // A link on an earlier line, one that no line of this list took, is dropped so that it does
      // not hold up the links behind it.
      if (links->at.line != line.line) {
        continue;
      }
      // A jump becomes a symbol of its own at once. The other links of the line are answers and
      // are collected for the question's symbol below.
      if (links->kind == LinkKind::go_to) {
        add_symbol_to(open_blocks, roots,
                      {{"name", std::string(links->command->spelling) + " " + std::to_string(links->target)},
                       {"kind", kSymbolEvent},
                       {"range", whole},
                       {"selectionRange", place_range(context, file, links->at)}});
        continue;
      }
      question = links->question;
      const Json answer_range = place_range(context, file, links->at);
      choices.push_back({{"name", links->text.empty() ? std::string("(answer)") : links->text},
                         {"detail", "script " + std::to_string(links->target)},
                         {"kind", kSymbolEnumMember},
                         {"range", answer_range},
                         {"selectionRange", answer_range}});
    }
    if (contains(roles, Role::asks_choice)) {
      // Added after the loop, when the answers are complete. Without a question's text the line's
      // parameters serve as its name.
      add_symbol_to(open_blocks, roots,
                    {{"name", line.command + " " + (question.empty() ? line.parameters : question)},
                     {"kind", kSymbolEnum},
                     {"range", whole},
                     {"selectionRange", name_range},
                     {"children", choices}});
    }
  }
  // Blocks that were never closed, as happens while a script is being written, reach to the last
  // line. Closing from the innermost outwards puts each one into its parent before the parent
  // itself is taken off.
  const std::size_t last = file.text.line_count() - 1;
  while (!open_blocks.empty()) {
    close_block(last);
  }
  return roots;
}

Json prepare_rename(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const Target target = target_at(file, cursor(context, file, params));
  // Null tells the editor that nothing here can be renamed, before it asks for a new name.
  if (target.kind == Target::Kind::none) {
    return Json();
  }
  return {{"range", place_range(context, file, target.at)}, {"placeholder", std::to_string(target.number)}};
}

// Checks everything before it builds an edit, so a refused rename changes no file. The new number
// must be valid and used nowhere in the workspace.
Json rename(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  const Target target = target_at(file, cursor(context, file, params));
  if (target.kind == Target::Kind::none) {
    throw FeatureError(rpc_error::kRequestFailed, "only a flag or a script ID can be renamed");
  }
  const std::string name = params.at("newName").get<std::string>();
  // Five digits at most keep the value at 99999 or less, so decimal_value cannot overflow; the
  // comparison after it then refuses 65536 to 99999. Signs and blanks fail the digit test.
  const bool digits = !name.empty() && name.size() <= 5 && std::all_of(name.begin(), name.end(), is_digit);
  if (!digits || decimal_value(name) > 0xFFFF) {
    throw FeatureError(rpc_error::kInvalidParams, target.kind == Target::Kind::flag
                                                      ? "a flag is a number from 0 to 65535"
                                                      : "a script ID is a number from 0 to 65535");
  }
  const std::int32_t renamed = decimal_value(name);
  Renaming renaming(context);
  // Compared as numbers, so typing 007 for flag 7 changes nothing. It must come before the search
  // for uses, which would find the target's own places and refuse.
  if (renamed == target.number) {
    return renaming.edit();
  }
  if (const std::vector<std::string> used = places_of(context, target.kind, renamed); !used.empty()) {
    // Two flags (or two scripts) would become one, and nothing could tell them apart again.
    std::string text = (target.kind == Target::Kind::flag ? "flag " : "script ID ") + name +
                       " is already in use, at " + used.front();
    // With seven uses the message names five and ends in "and 2 more places".
    for (std::size_t i = 1; i < used.size() && i < kPlacesNamed; ++i) {
      text += ", " + used[i];
    }
    if (used.size() > kPlacesNamed) {
      text += " and " + std::to_string(used.size() - kPlacesNamed) + " more places";
    }
    throw FeatureError(rpc_error::kRequestFailed, text);
  }
  for (const auto& [path, other] : context.workspace.files()) {
    for_each_place(other, target.kind, target.number,
                   [&renaming, &name, &changed = other](const SourcePlace& place) {
                     // Replaces exactly the characters of the number's place; the rest of the line
                     // keeps its spelling and spacing.
                     renaming.replace(changed, place, name);
                   });
  }
  // A script's number also stands in its file name, so the file has to follow the links that were
  // just changed. Flags have no file.
  if (target.kind == Target::Kind::script) {
    for (const auto& [path, other] : context.workspace.files()) {
      if (!other.table && other.script.number == target.number) {
        renaming.rename_file(other, name);
      }
    }
  }
  return renaming.edit();
}

// Returns either no edit or one that replaces the whole document. Tables are left as they are.
Json formatting(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  // A character the file cannot hold would come back as the "?" that stands for it.
  if (file.table || !file.unmappable.empty()) {
    return Json::array();
  }
  // The canonical form is made from the CP932 bytes and compared with them; only the text sent to
  // the client is converted to UTF-8. An unchanged script gives no edit, so the document is not
  // marked as modified.
  const std::string formatted = canonical_script(file.cp932);
  if (formatted == file.cp932) {
    return Json::array();
  }
  // The range ends behind the last character of the last line, so the edit covers the whole text,
  // whether or not it ends in a line break.
  const std::size_t last = file.text.line_count() - 1;
  const Json range = {{"start", {{"line", 0}, {"character", 0}}},
                      {"end", position_json(context, file, last, file.text.line(last).size())}};
  return Json::array({{{"range", range}, {"newText", cp932_to_utf8(formatted)}}});
}

// Offers the fixes that the last check attached to its diagnostics; nothing is checked anew here.
Json code_action(const FeatureContext& context, const Json& params) {
  const WorkspaceFile& file = named_file(context, params);
  Json actions = Json::array();
  const Json* only = params.contains("context") ? &params["context"] : nullptr;
  // A client that lists the kinds it wants gets an answer only if "quickfix" is among them;
  // without a list all fixes are offered.
  if (only != nullptr && only->contains("only") &&
      std::find((*only)["only"].begin(), (*only)["only"].end(), Json("quickfix")) == (*only)["only"].end()) {
    return actions;
  }
  if (context.findings == nullptr) {
    return actions;
  }
  const auto found = context.findings->find(file.uri);
  if (found == context.findings->end()) {
    return actions;  // the text is being checked again
  }
  const auto first = params.at("range").at("start").at("line").get<std::int64_t>();
  const auto last = params.at("range").at("end").at("line").get<std::int64_t>();
  for (const Diagnostic& diagnostic : found->second) {
    // Diagnostics count lines from 1, the request from 0. Whole lines are compared, both ends
    // included, so a fix is offered anywhere on its line and not only at the marked character.
    if (diagnostic.line - 1 < first || diagnostic.line - 1 > last) {
      continue;
    }
    for (const Fix& fix : diagnostic.fixes) {
      // A fix has its own place, which may be on another line than its diagnostic. With length 0
      // the range is empty and the text is inserted in front of that column.
      const auto line = static_cast<std::size_t>(fix.line - 1);
      const auto column = static_cast<std::size_t>(fix.column - 1);
      const Json edit = {
          {"range", range_json(context, file, line, column, column + static_cast<std::size_t>(fix.length))},
          {"newText", fix.text}};
      // The diagnostic is sent along in the same form as it was published, which lets the editor
      // tie the fix to the mark in the text.
      actions.push_back({{"title", fix_title(fix, context.language)},
                         {"kind", "quickfix"},
                         {"diagnostics", Json::array({diagnostic_json(context, file, diagnostic)})},
                         {"isPreferred", true},
                         {"edit", {{"changes", {{file.uri, Json::array({edit})}}}}}});
    }
  }
  return actions;
}
