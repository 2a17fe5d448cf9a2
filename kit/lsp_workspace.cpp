/*
 * Holds files by path, each as UTF-8 text, CP932 bytes and an index made from those bytes. An
 * entry read from disk has its bytes and index at once; one from the editor begins with its text
 * alone, and edits only widen a range of changed lines. The first reader to come through current,
 * files or connections has that range converted and then the whole file indexed, so a burst of
 * edits costs one conversion. An open file keeps the editor's text whatever the disk holds, and
 * closing it goes back to the disk.
 */
#include "kit/lsp_workspace.h"

#include <filesystem>
#include <system_error>

#include "base/characters.h"
#include "base/file_io.h"
#include "check/check.h"
#include "text/codec.h"
#include "text/source_text.h"

namespace {

// The most of a file on disk the server holds: a file larger than this is left unread until it is opened
// in the editor, which sends its text.
constexpr std::size_t kWorkspaceReadLimit = 16 * 1024 * 1024;

// The -1 for any other character lets path_from_uri tell an escape from a stray "%".
int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Only `text` is folded to lower case, so `ending` must be given in lower case.
bool ends_with_any_case(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) {
    return false;
  }
  text = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != ending[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string path_from_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) {
    return std::string(uri);
  }
  uri.remove_prefix(kScheme.size());
  // The authority (a host) is left out; a local file has none.
  uri.remove_prefix(std::min(uri.find('/'), uri.size()));
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // A "%" without two hex digits behind it is kept as it stands: "%20" becomes a space, "%zz"
    // stays "%zz".
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // "/c:/x" is the Windows path "c:/x".
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':' &&
      ((path[1] >= 'a' && path[1] <= 'z') || (path[1] >= 'A' && path[1] <= 'Z'))) {
    path.erase(0, 1);
  }
  return path;
}

std::string uri_from_path(std::string_view path) {
  std::string uri = "file://";
  if (path.empty() || path.front() != '/') {
    uri += '/';
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    // Unsigned, so that a byte of 0x80 or more still gives indexes from 0 to 15 where char is
    // signed.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else if (c == '\\') {
      uri += '/';
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

bool is_scenario_path(std::string_view path) {
  return ends_with_any_case(path, ".txt") || ends_with_any_case(path, ".csv");
}

EditorBytes editor_bytes(std::string_view utf8) {
  EditorBytes result;
  Cp932Text whole = utf8_to_cp932(utf8);
  if (whole.ok()) {
    result.cp932 = std::move(whole.bytes);
    return result;
  }
  // Places are reckoned in the whole text, because each `part` begins anew behind the last
  // character replaced.
  const TextLines lines{std::string(utf8)};
  std::size_t from = 0;
  while (from < utf8.size()) {
    const Cp932Text part = utf8_to_cp932(utf8.substr(from));
    if (part.ok()) {
      result.cp932 += part.bytes;
      break;
    }
    result.cp932 += utf8_to_cp932(utf8.substr(from, part.unmappable_at)).bytes;
    result.cp932 += '?';
    const std::size_t at = from + part.unmappable_at;
    result.unmappable.push_back(lines.point(at));
    // The min keeps a sequence cut short at the end of the text from carrying `from` past it.
    from = at + std::min(utf8_character_bytes(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
  }
  return result;
}

// Only the facts of the file's own kind are made, so a reader must look at `table` before using
// `script` or `triggers`.
void Workspace::index(WorkspaceFile& file) {
  file.table = is_table_path(file.path);
  if (file.table) {
    file.triggers = index_table(file.path, file.cp932);
  } else {
    file.script = index_script(file.path, file.cp932);
  }
}

// A failed read returns before files_ is touched, so it leaves no empty entry. The callers come
// here only when the path has no entry, so `indexed` keeps its default of true, which the index
// made here bears out.
bool Workspace::read_from_disk(std::string_view uri, const std::string& path) {
  WholeFile read = read_whole_file(std::filesystem::path(path), kWorkspaceReadLimit);
  if (!read.problem.empty()) {
    return false;
  }
  std::string bytes = std::move(read.bytes);
  WorkspaceFile& file = files_[path];
  file.uri = std::string(uri);
  file.path = path;
  file.open = false;
  file.version = 0;
  // The text as the editor would show the file: a file saved as UTF-8 as UTF-8.
  file.text = TextLines(SourceDecoder(source_encoding(bytes)).decode(bytes));
  file.cp932 = std::move(bytes);
  // The starts serve only convert's partial replacement, which a file begins through open.
  file.cp932_starts.clear();
  file.unmappable.clear();
  file.converted = true;
  index(file);
  return true;
}

void Workspace::add_folder(const std::string& path) {
  folders_.push_back(path);
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(
      std::filesystem::path(path), std::filesystem::directory_options::skip_permission_denied, error);
  for (const std::filesystem::recursive_directory_iterator end; !error && walk != end;
       walk.increment(error)) {
    const std::string name = walk->path().filename().string();
    if (walk->is_directory(error)) {
      if (name.starts_with(".")) {
        walk.disable_recursion_pending();
      }
      continue;
    }
    const std::string file = walk->path().generic_string();
    // A file already known is passed over, so an open one keeps the editor's text.
    if (is_scenario_path(file) && !files_.contains(file)) {
      read_from_disk(uri_from_path(file), file);
    }
  }
}

void Workspace::remove_folder(const std::string& path) {
  std::erase(folders_, path);
  // The slash at the end keeps "/a/b" from matching "/a/bc/1.txt".
  const std::string prefix = path.ends_with('/') ? path : path + "/";
  std::erase_if(files_,
                [&](const auto& entry) { return !entry.second.open && entry.first.starts_with(prefix); });
}

// The reference holds until the entry is erased, as close does, since a map does not move its
// elements.
WorkspaceFile& Workspace::open(std::string_view uri, std::string utf8, std::int64_t version) {
  const std::string path = path_from_uri(uri);
  WorkspaceFile& file = files_[path];
  file.uri = std::string(uri);
  file.path = path;
  file.open = true;
  file.version = version;
  file.text = TextLines(std::move(utf8));
  file.table = is_table_path(path);
  file.cp932.clear();
  file.cp932_starts.clear();
  file.unmappable.clear();
  // With the bytes and starts emptied and the whole text marked as changed, convert makes
  // everything anew.
  edited(file, 0, 0);
  return file;
}

void Workspace::edited(WorkspaceFile& file, std::size_t first, std::size_t behind) {
  file.changed_from = file.converted ? first : std::min(file.changed_from, first);
  file.unchanged_behind = file.converted ? behind : std::min(file.unchanged_behind, behind);
  file.converted = false;
  file.indexed = false;
}

void Workspace::convert(WorkspaceFile& file) {
  if (file.converted) {
    return;
  }
  file.converted = true;
  // The changed lines of the text, and the lines of the CP932 bytes they take the place of.
  const std::size_t lines = file.text.line_count();
  const std::size_t old_lines = file.cp932_starts.size();
  const std::size_t behind = std::min({file.unchanged_behind, lines, old_lines});
  const std::size_t first = std::min({file.changed_from, lines - behind, old_lines - behind});
  const auto text_at = [&file](std::size_t line) {
    // A line equal to the line count is asked for when nothing is unchanged behind; offset gives
    // the text's end for it, so the optional is never empty here.
    return *file.text.offset(static_cast<std::int64_t>(line), 0, PositionEncoding::utf8);
  };
  const auto bytes_at = [&file, old_lines](std::size_t line) {
    return line < old_lines ? file.cp932_starts[line] : file.cp932.size();
  };
  const std::size_t begin = text_at(first);
  EditorBytes part =
      editor_bytes(std::string_view(file.text.text()).substr(begin, text_at(lines - behind) - begin));
  const std::size_t replaced = bytes_at(first);
  file.cp932.replace(replaced, bytes_at(old_lines - behind) - replaced, part.cp932);
  // The characters of the lines behind move with them.
  std::vector<TextPoint> unmappable;
  for (const TextPoint& at : file.unmappable) {
    if (at.line < first) {
      unmappable.push_back(at);
    }
  }
  for (TextPoint at : part.unmappable) {
    // The part begins at the start of line `first`, so its lines need shifting but its columns do
    // not.
    at.line += first;
    unmappable.push_back(at);
  }
  for (TextPoint at : file.unmappable) {
    if (at.line >= old_lines - behind) {
      at.line = at.line + lines - old_lines;
      unmappable.push_back(at);
    }
  }
  file.unmappable = std::move(unmappable);
  file.cp932_starts.resize(first);
  file.cp932_starts.push_back(replaced);
  // The starts behind the change are found again too, since its length in bytes may differ. An LF
  // byte is never the second byte of a CP932 character, so each one found ends a line.
  for (std::size_t lf = file.cp932.find('\n', replaced); lf != std::string::npos;
       lf = file.cp932.find('\n', lf + 1)) {
    file.cp932_starts.push_back(lf + 1);
  }
}

void Workspace::bring_up(WorkspaceFile& file) {
  // The conversion comes first because the index is made from the CP932 bytes.
  convert(file);
  if (!file.indexed) {
    file.indexed = true;
    index(file);
  }
}

WorkspaceFile* Workspace::current(std::string_view uri) {
  WorkspaceFile* file = find(uri);
  if (file != nullptr) {
    bring_up(*file);
  }
  return file;
}

const std::map<std::string, WorkspaceFile>& Workspace::files() {
  // A file without edits since the last call costs only the check of its two flags.
  for (auto& [path, file] : files_) {
    bring_up(file);
  }
  return files_;
}

void Workspace::close(std::string_view uri) {
  const std::string path = path_from_uri(uri);
  const auto found = files_.find(path);
  if (found == files_.end()) {
    return;
  }
  // Copied before the entry goes, so that the file read again keeps the URI as the client spelled
  // it.
  const std::string kept_uri = found->second.uri;
  files_.erase(found);
  // If the file is gone or cannot be read, it stays forgotten.
  if (is_scenario_path(path)) {
    read_from_disk(kept_uri, path);
  }
}

void Workspace::disk_changed(std::string_view uri) {
  const std::string path = path_from_uri(uri);
  const auto found = files_.find(path);
  if (found != files_.end() && found->second.open) {
    return;
  }
  // The old entry goes first, so a deleted file, whose read fails, leaves nothing behind.
  if (found != files_.end()) {
    files_.erase(found);
  }
  if (is_scenario_path(path)) {
    read_from_disk(uri, path);
  }
}

WorkspaceFile* Workspace::find(std::string_view uri) {
  const auto found = files_.find(path_from_uri(uri));
  return found == files_.end() ? nullptr : &found->second;
}

ScenarioIndex Workspace::connections() {
  ScenarioIndex index;
  // Going through files() brings pending edits into the facts before they are gathered.
  for (const auto& [path, file] : files()) {
    if (file.table) {
      index.add_table(file.triggers);
      continue;
    }
    ScriptFacts facts;
    // The facts are copied, so the workspace's own index stays whole for the next request.
    facts.path = file.script.path;
    facts.number = file.script.number;
    facts.links = file.script.links;
    facts.flags = file.script.flags;
    facts.conditions = file.script.conditions;
    index.add_script(std::move(facts));
  }
  return index;
}
