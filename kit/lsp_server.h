#pragma once
// The language server's state and its answers: the lifecycle (initialize, initialized, shutdown, exit),
// the documents the editor opens and changes, the workspace folders, and the requests of the language
// features. It reads frames and gives back the messages to send; the stdio loop (kit/lsp_command.cpp)
// carries them, and tests drive it in process with their own clock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/check.h"
#include "kit/lsp_features.h"
#include "kit/lsp_protocol.h"
#include "kit/lsp_workspace.h"

class DocumentRechecks;

struct ServerOptions {
  // How long the diagnostics of a changed document wait for the next change, in microseconds, while the
  // input is still coming in (once it holds nothing more they are made at once: publish_changed).
  std::int64_t debounce = 5000;
  // The language of the messages when the client names no locale.
  Language language = Language::japanese;
  std::ostream* log = nullptr;
  // Where the documents are checked: within publish_due (tests drive the server so), or on a thread of
  // their own, so that no check holds up the answers to requests. That thread calls `checked` (from
  // itself) whenever results wait for take_checked.
  bool background_checks = false;
  std::function<void()> checked = {};
  // The file: URI of the page of the codes' explanations (codes.html), which each diagnostic's code links
  // to when the client takes such links; empty when there is none.
  std::string codes_page = {};
};

class LanguageServer {
 public:
  // The server's clock: microseconds from any start, given by the caller with each message.
  using Time = std::int64_t;

  explicit LanguageServer(ServerOptions options);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  // Handles the frames that arrived together, in their order; a $/cancelRequest among them cancels the
  // request it names if that is still among them. Gives back the messages to send.
  std::vector<Json> receive(const std::vector<Frame>& frames, Time now);

  // When the next diagnostics are due, if any wait.
  std::optional<Time> next_deadline() const;
  // The publishDiagnostics of every document whose wait is over, each for its latest version. With
  // background checks their checks are started instead, and take_checked gives what they found.
  std::vector<Json> publish_due(Time now);
  // The same once the input holds nothing more (every message that had arrived has been received): every
  // changed document is published now without waiting out the debounce, since no message already read
  // replaces its version; the debounce is then the wait only while the input is still coming in. The
  // findings across files keep their wait.
  std::vector<Json> publish_changed(Time now);
  // The publishDiagnostics of the background checks that have ended, for the documents they checked as
  // they still are (the result of an edit that a later one has replaced is dropped: the later is
  // checked in its turn).
  std::vector<Json> take_checked();

  // The process's exit status once the client has sent exit: 0 after a shutdown, else 1.
  std::optional<int> exit_status() const { return exit_status_; }

 private:
  enum class State : std::uint8_t { waiting, running, shut_down };

  void handle(const Frame& frame, Time now, std::vector<Json>& out);
  Json request(const std::string& method, const Json& params, std::vector<Json>& notices);
  void notification(const std::string& method, const Json& params, Time now, std::vector<Json>& out);
  Json initialize(const Json& params);
  void did_change(const Json& params, Time now);
  // publish_due, with the documents due until `documents_until` (the findings across files until now).
  std::vector<Json> publish(Time now, Time documents_until);
  void log(const std::string& line) const;
  FeatureContext context(std::vector<Json>* notices = nullptr) {
    return {workspace_, encoding_,      language_, &project_,
            &findings_, renames_files_, notices,   links_codes_ ? options_.codes_page : std::string_view()};
  }
  // The document's findings as they are now published: its own check's, then those across files.
  Json publication(const WorkspaceFile& file);
  // The findings across files made again; the open documents whose own check is current and whose
  // diagnostics changed are published again.
  void refresh_across(std::vector<Json>& out);
  // The document's own findings for the edit that was checked; they are published unless a later edit
  // has replaced the text.
  void checked(const std::string& uri, std::uint64_t edit, std::vector<Diagnostic> found,
               std::vector<Json>& out);
  // The check's options: the messages' language, evkit.toml's warnings and entry points.
  CheckOptions check_options() const {
    CheckOptions options;
    options.language = language_;
    options.warnings = project_.warnings;
    options.entry_scripts = project_.entries;
    return options;
  }
  // A file of the workspace changed: the findings across files are due after the wait.
  void workspace_changed(Time at) { across_due_ = at; }

  ServerOptions options_;
  State state_ = State::waiting;
  std::optional<int> exit_status_;
  PositionEncoding encoding_ = PositionEncoding::utf16;
  Language language_;
  bool watch_by_registration_ = false;
  bool renames_files_ = false;
  bool links_codes_ = false;  // the client takes a diagnostic's codeDescription
  std::vector<Json> cancelled_;
  Workspace workspace_;
  ProjectSettings project_;                     // the evkit.toml of the first workspace folder
  std::map<std::string, Time> due_;             // uri of an open document, when its diagnostics are due
  std::map<std::string, std::uint64_t> edits_;  // uri of an open document, its edits so far
  std::map<std::string, std::vector<Diagnostic>> findings_;  // uri of an open document, its own check's
                                                             // findings when they are of its text as it is
  std::map<std::string, std::vector<Diagnostic>> across_;    // path, the findings across files
  std::map<std::string, Json> published_;                    // uri of an open document, what it last got
  std::optional<Time> across_due_;                           // when the findings across files are made again
  std::unique_ptr<DocumentRechecks> rechecks_;               // without background_checks
  class BackgroundChecks;
  std::unique_ptr<BackgroundChecks> checks_;  // with background_checks; its thread ends first
};
