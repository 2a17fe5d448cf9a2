// The language server over a workspace on disk: the input makes a folder of scripts and tables beside
// links to /dev/zero, to nothing and back up, FIFOs and folders under odd names, and a document to
// open. Initialize walks the folder (nothing may wait or read without end), the document's diagnostics
// must be check's own, at check's positions, and the requests over the workspace must be answered.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/own_errors.h"
#include "check/warnings.h"
#include "fuzz_support.h"
#include "kit/lsp_server.h"

namespace {

Frame body_frame(const Json& message) { return {message.dump(), {}}; }

// Names as a scenario's folder may hold them: with blanks, upper case, several dots, a hidden one, a
// URI's reserved characters, Shift-JIS bytes and a folder of their own.
const std::vector<std::string> kNames = {
    "1.txt",      "2.csv",      " 3.txt", "4 .TXT", "5.txt.txt",
    ".6.txt",     "%41.txt",    "8#.txt", "9?.csv", "\x83\x51\x81\x5B\x83\x80.txt",
    "sub/11.txt", "sub/12.csv", "sub",    "13.dat"};

// The document: bytes of printable ASCII, tabs and line ends, so that its text, its CP932 bytes and its
// UTF-16 columns are one.
std::string ascii_document(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte % 11 == 0 ? '\n' : byte % 13 == 0 ? '\t' : static_cast<char>(' ' + byte % 95);
  }
  return text;
}

void expect_answers(const std::vector<Json>& answers, std::size_t count, const std::uint8_t* data,
                    std::size_t size) {
  if (answers.size() != count) {
    fuzz_failure("a request was not answered", data, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes input{data, size};
  FuzzFolder folder;
  folder.make(input, kNames, 12);
  const std::string text = ascii_document(input.rest());
  const std::string root = uri_from_path(folder.path.generic_string());
  const std::string uri = uri_from_path((folder.path / "0.txt").generic_string());
  LanguageServer server(ServerOptions{.debounce = 0, .language = Language::english, .log = nullptr});
  expect_answers(
      server.receive(
          {body_frame(
               request_message(1, "initialize", {{"capabilities", Json::object()}, {"rootUri", root}})),
           body_frame(notification_message("initialized", Json::object())),
           body_frame(notification_message(
               "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}))},
          0),
      1, data, size);
  const std::vector<Json> published = server.publish_due(0);
  if (published.size() != 1) {
    fuzz_failure("the open document's diagnostics were not published", data, size);
  }
  // The document's own diagnostics are check's of its text; the findings across the workspace's files
  // (the warnings found across files, and evkit's own errors) come beside them and are left out of the
  // comparison.
  Json diagnostics = Json::array();
  for (const Json& diagnostic : published[0]["params"]["diagnostics"]) {
    const std::string code = diagnostic.value("code", "");
    const WarningKind* warning = find_warning(code);
    if (find_own_error(code) == nullptr && (warning == nullptr || !warning->across_files)) {
      diagnostics.push_back(diagnostic);
    }
  }
  const std::vector<Diagnostic> checked = check_bytes(
      path_from_uri(uri), std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
      CheckOptions{.language = Language::english});
  if (diagnostics.size() != checked.size()) {
    fuzz_failure("the server's diagnostics are not check's", data, size);
  }
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const Json& start = diagnostics[i]["range"]["start"];
    const Diagnostic& expected = checked[i];
    if (diagnostics[i]["code"] != expected.code || start["line"] != std::max(expected.line - 1, 0) ||
        start["character"] != std::max(expected.column - 1, 0) ||
        diagnostics[i]["message"] != (expected.message.empty() ? expected.code : expected.message)) {
      fuzz_failure("a diagnostic differs from check's in its code, place or message", data, size);
    }
  }
  // Requests that read the workspace: the definition, references and hover at each line's start, and
  // every entry told of as changed on disk.
  int id = 2;
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (int line = 0; line < std::min(lines, 8); ++line) {
    const Json at = {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", 1}}}};
    for (const char* method : {"textDocument/definition", "textDocument/references", "textDocument/hover"}) {
      Json params = at;
      params["context"] = {{"includeDeclaration", true}};
      expect_answers(server.receive({body_frame(request_message(id++, method, params))}, 0), 1, data, size);
    }
  }
  std::vector<Frame> changes;
  for (const DiskEntry& entry : folder.entries) {
    changes.push_back(body_frame(notification_message(
        "workspace/didChangeWatchedFiles",
        {{"changes", Json::array({{{"uri", uri_from_path((folder.path / entry.name).generic_string())},
                                   {"type", 2}}})}})));
  }
  server.receive(changes, 0);
  return 0;
}
