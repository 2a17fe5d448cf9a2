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
  std::string cp932;
  std::vector<TextPoint> unmappable;
  bool table = false;
  ScriptFacts script;
  TableFacts triggers;
};

class Workspace {
 public:
  // Reads every script and table under the folder (hidden folders left out).
  void add_folder(const std::string& path);
  // Forgets the files under the folder that the editor does not hold open.
  void remove_folder(const std::string& path);

  WorkspaceFile& open(std::string_view uri, std::string utf8, std::int64_t version);
  // The editor's text changed (the edits already made to `file.text`): the CP932 bytes and the index
  // are made again.
  void changed(WorkspaceFile& file);
  // The editor closed the file: it is read from disk again when it is there.
  void close(std::string_view uri);
  // A file changed on disk (created, changed or deleted); an open file keeps the editor's text.
  void disk_changed(std::string_view uri);

  WorkspaceFile* find(std::string_view uri);
  const std::map<std::string, WorkspaceFile>& files() const { return files_; }
  // Whether the client named a folder: only then are all the scenario's files known, and the findings
  // across files told.
  bool has_folders() const { return !folders_.empty(); }
  // What connects the files (each script's number, links and flags; each table's rows), for the findings
  // across files.
  ScenarioIndex connections() const;

 private:
  bool read_from_disk(std::string_view uri, const std::string& path);
  void index(WorkspaceFile& file);

  std::map<std::string, WorkspaceFile> files_;  // by path
  std::vector<std::string> folders_;
};

// Whether a path is a script or a table of the scenario, by its ending (".txt" or ".csv", any case).
bool is_scenario_path(std::string_view path);
