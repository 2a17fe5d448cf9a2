#pragma once
// The files a language server knows: those the editor holds open (their text is the editor's) and those
// of the workspace folders, read from disk as the compiler reads them (CP932). Each is indexed for the
// features across files; an open one is checked for its diagnostics.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "kit/lsp_text.h"
#include "scenario/index.h"

// The path a file URI names ("file:///a%20b/1.txt" is "/a b/1.txt", "file:///c%3A/x" is "c:/x"); any
// other URI stands for itself.
std::string path_from_uri(std::string_view uri);
std::string uri_from_path(std::string_view path);

// An editor's UTF-8 text as CP932 bytes: each character that CP932 cannot hold (or each invalid UTF-8
// sequence) becomes a "?", as an editor saving the file would write it, and its place is kept.
struct EditorBytes {
  std::string cp932;
  std::vector<TextPoint> unmappable;
};
EditorBytes editor_bytes(std::string_view utf8);

struct WorkspaceFile {
  std::string uri;
  std::string path;
  bool open = false;
  std::int64_t version = 0;
  TextLines text;  // UTF-8, the editor's or the file's own converted
  // The CP932 bytes, with where each of their lines begins, and the characters CP932 cannot hold: of
  // the text as it was when they were last made (Workspace::convert makes them again).
  std::string cp932;
  std::vector<std::size_t> cp932_starts;
  std::vector<TextPoint> unmappable;
  bool table = false;
  // The index, of the text as it was when it was last made (Workspace::current makes it again).
  ScriptFacts script;
  TableFacts triggers;
  // The editor's edits since the CP932 bytes were made: the lines from `changed_from` on changed, all
  // but the last `unchanged_behind` of the text; and whether the index is of the text as it is.
  bool converted = true;
  std::size_t changed_from = 0;
  std::size_t unchanged_behind = 0;
  bool indexed = true;
};

class Workspace {
 public:
  // Reads every script and table under the folder (hidden folders left out).
  void add_folder(const std::string& path);
  // Forgets the files under the folder that the editor does not hold open.
  void remove_folder(const std::string& path);

  WorkspaceFile& open(std::string_view uri, std::string utf8, std::int64_t version);
  // The editor is about to edit the text from line `first` on, all but the last `behind` lines of it:
  // the edit is recorded, and the CP932 bytes and the index are made again when they are needed.
  void edited(WorkspaceFile& file, std::size_t first, std::size_t behind);
  // The CP932 bytes (and the characters CP932 cannot hold) made again for the lines the editor changed.
  void convert(WorkspaceFile& file);
  // The editor closed the file: it is read from disk again when it is there.
  void close(std::string_view uri);
  // A file changed on disk (created, changed or deleted); an open file keeps the editor's text.
  void disk_changed(std::string_view uri);

  // The file of a URI as the editor last left it, or null; `current` also brings its CP932 bytes and
  // its index up to the text, as the language features read them.
  WorkspaceFile* find(std::string_view uri);
  WorkspaceFile* current(std::string_view uri);
  // Every file, each brought up to its text.
  const std::map<std::string, WorkspaceFile>& files();
  // Whether the client named a folder: only then are all the scenario's files known, and the findings
  // across files told.
  bool has_folders() const { return !folders_.empty(); }
  // What connects the files (each script's number, links and flags; each table's rows), for the findings
  // across files.
  ScenarioIndex connections();

 private:
  bool read_from_disk(std::string_view uri, const std::string& path);
  void index(WorkspaceFile& file);
  void bring_up(WorkspaceFile& file);

  std::map<std::string, WorkspaceFile> files_;  // by path
  std::vector<std::string> folders_;
};

// Whether a path is a script or a table of the scenario, by its ending (".txt" or ".csv", any case).
bool is_scenario_path(std::string_view path);
