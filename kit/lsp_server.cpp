/*
 * Answers the editor's messages and keeps the diagnostics of its open documents current. receive
 * passes each frame to handle, which sends requests to the feature table and notifications to the
 * workspace; opening or editing a document only marks it in due_. Once next_deadline has come,
 * publish_due checks the due documents, either in place or on a worker thread whose results
 * take_checked collects. The counts in edits_ tie a result to the text it was made from, while
 * findings_, across_ and published_ keep what was found and what was last sent.
 */
#include "kit/lsp_server.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>

#include "check/warnings.h"
#include "kit/kit.h"
#include "kit/lsp_play.h"

namespace {

using Feature = Json (*)(const FeatureContext&, const Json&);

struct FeatureRow {
  std::string_view method;
  Feature answer;
};

// request looks a method up here by its exact name and has made sure that the parameters are an
// object before it calls the function. A new row also needs its entry in server_capabilities, or
// clients will not know to ask for it.
constexpr auto kFeatures = std::to_array<FeatureRow>({
    {"textDocument/hover", hover},
    {"textDocument/completion", completion},
    {"textDocument/signatureHelp", signature_help},
    {"textDocument/definition", definition},
    {"textDocument/references", references},
    {"textDocument/documentSymbol", document_symbols},
    {"textDocument/prepareRename", prepare_rename},
    {"textDocument/rename", rename},
    {"textDocument/formatting", formatting},
    {"workspace/executeCommand", execute_command},
    {"textDocument/codeAction", code_action},
});

// What initialize announces: exactly the features above, the documents' incremental sync and the
// workspace folders.
Json server_capabilities(PositionEncoding encoding) {
  // Completion and signature help share these triggers, a space and a comma.
  const Json triggers = Json::array({" ", ","});
  // The encoding named here must be the one did_change counts characters in, or edits would land
  // on the wrong places. A change value of 2 asks for incremental edits, though did_change takes
  // whole texts as well.
  return {{"positionEncoding", encoding == PositionEncoding::utf8 ? "utf-8" : "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
          {"hoverProvider", true},
          {"completionProvider", {{"triggerCharacters", triggers}}},
          {"signatureHelpProvider", {{"triggerCharacters", triggers}}},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"documentSymbolProvider", true},
          {"renameProvider", {{"prepareProvider", true}}},
          {"documentFormattingProvider", true},
          {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
          {"executeCommandProvider", {{"commands", Json::array({kPlayCommand})}}},
          {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}}};
}

// Follows the names down through nested objects and gives null as soon as a step is missing or is
// no object, so optional capabilities can be probed without exceptions. The pointer leads into the
// given object and lives no longer than it does.
const Json* member(const Json& object, std::initializer_list<std::string_view> path) {
  const Json* at = &object;
  for (const std::string_view name : path) {
    if (!at->is_object()) {
      return nullptr;
    }
    const auto found = at->find(name);
    if (found == at->end()) {
      return nullptr;
    }
    at = &*found;
  }
  return at;
}

}  // namespace

// The checks of the open documents, each kept from one version of the document to the next, which may
// run on any thread: each gives what evkit check gives for the document's bytes alone (check_bytes, its
// warnings made errors as the project file asks).
class DocumentRechecks {
 public:
  // Reuses the check kept for the uri, or makes a new one when there is none or the document's
  // path has changed, since a FileRecheck is built for one path. The options go into it when it is
  // made; on later calls they serve only promote_warnings. There is no lock here, so one instance
  // belongs to one thread.
  std::vector<Diagnostic> check(const std::string& uri, const std::string& path, std::string cp932,
                                const CheckOptions& options) {
    auto found = checks_.find(uri);
    if (found == checks_.end() || found->second.path != path) {
      found = checks_.insert_or_assign(uri, Kept{path, std::make_unique<FileRecheck>(path, options)}).first;
    }
    std::vector<Diagnostic> diagnostics = found->second.check->check(std::move(cp932));
    promote_warnings(diagnostics, options.warnings);
    return diagnostics;
  }

  void forget(const std::string& uri) { checks_.erase(uri); }

 private:
  struct Kept {
    std::string path;
    std::unique_ptr<FileRecheck> check;
  };
  std::map<std::string, Kept> checks_;
};

// One thread that checks the documents handed to it, one after another, each from a copy of its bytes.
// A document handed again before its check began is checked only as it was handed last.
class LanguageServer::BackgroundChecks {
 public:
  // Carries copies of all that the check needs, so the worker never reads the workspace while the
  // server goes on editing it.
  struct Job {
    std::string uri;
    std::uint64_t edit = 0;
    std::string path;
    std::string cp932;
    CheckOptions options;
    bool forget = false;  // the document was closed: its kept check goes
  };
  // The edit count is handed back as it came, for the server to tell whether the result still fits
  // the document.
  struct Done {
    std::string uri;
    std::uint64_t edit = 0;
    std::vector<Diagnostic> found;
  };

  explicit BackgroundChecks(std::function<void()> checked)
      : checked_(std::move(checked)), thread_([this](const std::stop_token& stop) { work(stop); }) {}
  ~BackgroundChecks() {
    thread_.request_stop();
    waiting_.notify_one();
  }
  BackgroundChecks(const BackgroundChecks&) = delete;
  BackgroundChecks& operator=(const BackgroundChecks&) = delete;

  // Replaces the queued job for the same document and puts the new one at the end. A job the
  // worker has already taken is not stopped; its result is dropped later by its edit count. A
  // queued forget gives way to a later check in the same manner, which then goes on from the kept
  // check.
  void hand(Job job) {
    {
      const std::lock_guard lock(mutex_);
      // Done before the push, as the new job has the same uri and would be removed with the old
      // one.
      std::erase_if(jobs_, [&job](const Job& queued) { return queued.uri == job.uri; });
      jobs_.push_back(std::move(job));
    }
    waiting_.notify_one();
  }

  // Hands over all finished results at once and leaves the list empty, so each result is delivered
  // once.
  std::vector<Done> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
  }

 private:
  void work(const std::stop_token& stop) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        waiting_.wait(lock, [&] { return stop.stop_requested() || !jobs_.empty(); });
        // A stop comes before waiting jobs: those still queued are left unchecked.
        if (stop.stop_requested()) {
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Forgetting goes through the queue because rechecks_ is used on this thread alone. It gives
      // no result, so checked_ is not called.
      if (job.forget) {
        rechecks_.forget(job.uri);
        continue;
      }
      // Runs without the mutex, so hand and take are not held up by a long check.
      Done done{job.uri, job.edit, rechecks_.check(job.uri, job.path, std::move(job.cp932), job.options)};
      {
        const std::lock_guard lock(mutex_);
        done_.push_back(std::move(done));
      }
      // The result is already in done_, so a take prompted by this call finds it. The callback
      // runs on the worker thread with the mutex released.
      if (checked_) {
        checked_();
      }
    }
  }

  std::function<void()> checked_;
  DocumentRechecks rechecks_;  // the thread's own
  // Guards jobs_ and done_, the two lists both threads touch.
  std::mutex mutex_;
  std::condition_variable waiting_;
  // Holds at most one job for each uri, as hand sees to.
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  std::jthread thread_;  // last: it starts once the rest is made, and is joined before it goes
};

// The argument is moved into options_ first, so the other members are built from options_. The
// server's own rechecks_ do the checking only when there are no background checks.
LanguageServer::LanguageServer(ServerOptions options)
    : options_(std::move(options)),
      language_(options_.language),
      rechecks_(std::make_unique<DocumentRechecks>()),
      checks_(options_.background_checks ? std::make_unique<BackgroundChecks>(options_.checked) : nullptr) {}

// Defaulted here because the unique_ptr members need DocumentRechecks and BackgroundChecks to be
// complete types when they are destroyed.
LanguageServer::~LanguageServer() = default;

void LanguageServer::log(const std::string& line) const {
  if (options_.log != nullptr) {
    *options_.log << "evkit lsp: " << line << "\n" << std::flush;
  }
}

// Goes over the batch twice: cancellations are gathered first, so that one arriving behind its
// request in the same batch still stops it. Requests are answered in order within this call, so a
// cancellation for an earlier batch comes too late, and the list is cleared at the end.
std::vector<Json> LanguageServer::receive(const std::vector<Frame>& frames, Time now) {
  for (const Frame& frame : frames) {
    if (frame.fault.empty()) {
      const RpcMessage message = read_message(frame.body);
      if (message.kind == RpcKind::notification && message.method == "$/cancelRequest" &&
          message.params.is_object() && message.params.contains("id")) {
        cancelled_.push_back(message.params["id"]);
      }
    }
  }
  std::vector<Json> out;
  for (const Frame& frame : frames) {
    handle(frame, now, out);
  }
  cancelled_.clear();
  return out;
}

void LanguageServer::handle(const Frame& frame, Time now, std::vector<Json>& out) {
  if (!frame.fault.empty()) {
    log("a frame cannot be read: " + frame.fault);
    // The id is null because a frame without a readable header has no message to take one from.
    out.push_back(error_message(nullptr, rpc_error::kParseError, frame.fault));
    return;
  }
  const RpcMessage message = read_message(frame.body);
  switch (message.kind) {
    case RpcKind::invalid:
      log("refused a message: " + message.error_text);
      out.push_back(error_message(message.id, message.error_code, message.error_text));
      return;
    // The answer to the server's own registration request ends here; nothing waits for it.
    case RpcKind::response:
      return;
    case RpcKind::notification:
      notification(message.method, message.params, now, out);
      return;
    case RpcKind::request:
      break;
  }
  // A cancelled request still gets a reply, as each request must, but its work is never begun.
  if (std::find(cancelled_.begin(), cancelled_.end(), message.id) != cancelled_.end()) {
    out.push_back(error_message(message.id, rpc_error::kRequestCancelled, "cancelled"));
    return;
  }
  std::vector<Json> notices;
  try {
    // The request runs before anything is added to out, so if it throws, only an error reply goes
    // out and its notices are lost. Otherwise the notices follow the reply.
    out.push_back(response_message(message.id, request(message.method, message.params, notices)));
    out.insert(out.end(), notices.begin(), notices.end());
  } catch (const FeatureError& error) {
    out.push_back(error_message(message.id, error.code, error.what()));
  } catch (const Json::exception& error) {
    out.push_back(error_message(message.id, rpc_error::kInvalidParams, error.what()));
  } catch (const std::exception& error) {
    out.push_back(error_message(message.id, rpc_error::kInternalError, error.what()));
  }
  if (watch_by_registration_ && message.method == "initialize") {
    // Asked for once initialize is answered: the client tells of changes to the scenario's files.
    const Json watchers = Json::array({{{"globPattern", "**/*.{txt,TXT,csv,CSV}"}}});
    // Sent as a request with an id of its own. Clearing the flag below keeps it from being asked
    // for again.
    out.push_back(
        request_message("watch", "client/registerCapability",
                        {{"registrations", Json::array({{{"id", "watch"},
                                                         {"method", "workspace/didChangeWatchedFiles"},
                                                         {"registerOptions", {{"watchers", watchers}}}}})}}));
    watch_by_registration_ = false;
  }
}

// Checks the state before the method: only initialize is taken while waiting, it is refused in any
// later state, and after shutdown every request is refused. An unknown method is therefore
// reported as such only while the server is running.
Json LanguageServer::request(const std::string& method, const Json& params, std::vector<Json>& notices) {
  log("request " + method);
  if (method == "initialize") {
    if (state_ != State::waiting) {
      throw FeatureError(rpc_error::kInvalidRequest, "initialize has already been answered");
    }
    return initialize(params);
  }
  if (state_ == State::waiting) {
    throw FeatureError(rpc_error::kServerNotInitialized, "initialize comes first");
  }
  if (state_ == State::shut_down) {
    throw FeatureError(rpc_error::kInvalidRequest, "the server has been shut down");
  }
  if (method == "shutdown") {
    state_ = State::shut_down;
    return nullptr;
  }
  for (const FeatureRow& row : kFeatures) {
    if (row.method == method) {
      if (!params.is_object()) {
        throw FeatureError(rpc_error::kInvalidParams, "the parameters are an object");
      }
      return row.answer(context(&notices), params);
    }
  }
  throw FeatureError(rpc_error::kMethodNotFound, "no such method: " + method);
}

// Reads what the client can do and falls back to defaults where a capability is missing or has the
// wrong type. The state changes only at the end, so if a folder without a uri throws, the server
// keeps waiting and initialize can be sent again.
Json LanguageServer::initialize(const Json& params) {
  if (!params.is_object()) {
    throw FeatureError(rpc_error::kInvalidParams, "the parameters are an object");
  }
  // UTF-16 is the protocol's default and is what a client that offers no encodings expects.
  encoding_ = PositionEncoding::utf16;
  if (const Json* offered = member(params, {"capabilities", "general", "positionEncodings"});
      offered != nullptr && offered->is_array() &&
      std::find(offered->begin(), offered->end(), Json("utf-8")) != offered->end()) {
    encoding_ = PositionEncoding::utf8;
  }
  if (const Json* locale = member(params, {"locale"}); locale != nullptr && locale->is_string()) {
    language_ = chosen_language({}, locale->get<std::string>());
  }
  if (const Json* watch =
          member(params, {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"});
      watch != nullptr && watch->is_boolean()) {
    watch_by_registration_ = watch->get<bool>();
  }
  if (const Json* operations =
          member(params, {"capabilities", "workspace", "workspaceEdit", "resourceOperations"});
      operations != nullptr && operations->is_array()) {
    renames_files_ = std::find(operations->begin(), operations->end(), Json("rename")) != operations->end();
  }
  if (const Json* links =
          member(params, {"capabilities", "textDocument", "publishDiagnostics", "codeDescriptionSupport"});
      links != nullptr && links->is_boolean()) {
    links_codes_ = links->get<bool>();
  }
  // The first form present wins: workspaceFolders, then rootUri, then rootPath. An empty
  // workspaceFolders array also counts as present and gives no folders, while a null one falls
  // through to rootUri.
  std::vector<std::string> folders;
  if (const Json* named = member(params, {"workspaceFolders"}); named != nullptr && named->is_array()) {
    for (const Json& folder : *named) {
      folders.push_back(path_from_uri(folder.at("uri").get<std::string>()));
    }
  } else if (const Json* root = member(params, {"rootUri"}); root != nullptr && root->is_string()) {
    folders.push_back(path_from_uri(root->get<std::string>()));
  } else if (const Json* path = member(params, {"rootPath"}); path != nullptr && path->is_string()) {
    folders.push_back(path->get<std::string>());
  }
  for (const std::string& folder : folders) {
    workspace_.add_folder(folder);
    log("workspace folder " + folder);
  }
  // The project file as every command reads it: its warnings and its cast table.
  if (const std::optional<std::string> bad = read_project(folders, project_)) {
    log(*bad);
    // project_ was passed to be filled, so whatever it received before the fault gives way to the
    // defaults.
    project_ = ProjectSettings{};
  }
  for (const std::string& note : project_.warnings.notes) {
    log(note);
  }
  state_ = State::running;
  return {{"capabilities", server_capabilities(encoding_)},
          {"serverInfo", {{"name", "evkit"}, {"version", kToolVersion}}}};
}

void LanguageServer::notification(const std::string& method, const Json& params, Time now,
                                  std::vector<Json>& out) {
  // Taken in any state, before the check below: the exit status is 0 only if shutdown came first.
  if (method == "exit") {
    exit_status_ = state_ == State::shut_down ? 0 : 1;
    return;
  }
  // Notifications outside the running state are dropped without a word. Those beginning with "$/"
  // are too; receive has already gathered the cancellations among them.
  if (state_ != State::running || method.starts_with("$/")) {
    return;
  }
  log("notification " + method);
  try {
    if (method == "textDocument/didOpen") {
      const Json& document = params.at("textDocument");
      const WorkspaceFile& file =
          workspace_.open(document.at("uri").get<std::string>(), document.at("text").get<std::string>(),
                          document.value("version", std::int64_t{0}));
      // An opened document is due at once, without the debounce that edits wait for. Raising its
      // count and erasing its findings marks earlier results as outdated.
      due_[file.uri] = now;
      ++edits_[file.uri];
      findings_.erase(file.uri);
      workspace_changed(now);
    } else if (method == "textDocument/didChange") {
      did_change(params, now);
    } else if (method == "textDocument/didClose") {
      const std::string uri = params.at("textDocument").at("uri").get<std::string>();
      workspace_.close(uri);
      // With a worker, the kept check belongs to its thread, so a job carries the wish there; it
      // also displaces a check still queued for the document.
      if (checks_) {
        BackgroundChecks::Job forget;
        forget.uri = uri;
        forget.forget = true;
        checks_->hand(std::move(forget));
      } else {
        rechecks_->forget(uri);
      }
      due_.erase(uri);
      // While the document is closed, a late result finds no count in checked and is dropped.
      edits_.erase(uri);
      findings_.erase(uri);
      published_.erase(uri);
      workspace_changed(now + options_.debounce);
      // The client keeps a document's diagnostics until new ones replace them, so an empty list
      // clears them.
      out.push_back(notification_message("textDocument/publishDiagnostics",
                                         {{"uri", uri}, {"diagnostics", Json::array()}}));
    } else if (method == "workspace/didChangeWatchedFiles") {
      for (const Json& change : params.at("changes")) {
        workspace_.disk_changed(change.at("uri").get<std::string>());
      }
      workspace_changed(now + options_.debounce);
    } else if (method == "workspace/didChangeWorkspaceFolders") {
      for (const Json& folder : params.at("event").at("added")) {
        workspace_.add_folder(path_from_uri(folder.at("uri").get<std::string>()));
      }
      for (const Json& folder : params.at("event").at("removed")) {
        workspace_.remove_folder(path_from_uri(folder.at("uri").get<std::string>()));
      }
      workspace_changed(now + options_.debounce);
    }
  } catch (const std::exception& error) {
    // A notification has no answer: what was wrong with it goes to the log.
    log(method + " refused: " + error.what());
  }
}

// Applies the changes in the order given, each range being counted in the text as the changes
// before it left it. Afterwards the document is due anew: every edit pushes its check back by the
// debounce, so a check starts only after a pause in typing.
void LanguageServer::did_change(const Json& params, Time now) {
  const Json& document = params.at("textDocument");
  WorkspaceFile* file = workspace_.find(document.at("uri").get<std::string>());
  if (file == nullptr || !file->open) {
    throw FeatureError(rpc_error::kInvalidParams, "the document is not open");
  }
  for (const Json& change : params.at("contentChanges")) {
    const std::string& text = change.at("text").get_ref<const std::string&>();
    if (!change.contains("range")) {
      // A change without a range replaces the whole text, so no lines at the start or the end are
      // kept.
      workspace_.edited(*file, 0, 0);
      file->text = TextLines(text);
      continue;
    }
    const Json& range = change.at("range");
    const auto offset = [&](const char* end) {
      return file->text.offset(range.at(end).at("line").get<std::int64_t>(),
                               range.at(end).at("character").get<std::int64_t>(), encoding_);
    };
    const std::optional<std::size_t> begin = offset("start");
    // Both ends are resolved before the text is touched, as they are positions in the old text.
    const std::optional<std::size_t> end = offset("end");
    if (!begin || !end || *begin > *end) {
      // The edits after a range outside the text would fall on the wrong places: the text stays as far
      // as it got, and the log says so.
      due_[file->uri] = now + options_.debounce;
      ++edits_[file->uri];
      findings_.erase(file->uri);
      workspace_changed(now + options_.debounce);
      throw FeatureError(rpc_error::kInvalidParams, "a change's range lies outside the document");
    }
    // The lines behind the one the range ends on stay as they are.
    workspace_.edited(*file, file->text.point(*begin).line,
                      file->text.line_count() - 1 - file->text.point(*end).line);
    file->text.replace(*begin, *end, text);
  }
  // A client that sends no version leaves the last known one standing.
  file->version = document.value("version", file->version);
  due_[file->uri] = now + options_.debounce;
  ++edits_[file->uri];
  findings_.erase(file->uri);
  workspace_changed(now + options_.debounce);
}

// Gives the earliest of the documents' due times and that of the findings across files, or nothing
// when no work is waiting.
std::optional<LanguageServer::Time> LanguageServer::next_deadline() const {
  std::optional<Time> next = across_due_;
  for (const auto& [uri, due] : due_) {
    if (!next || due < *next) {
      next = due;
    }
  }
  return next;
}

std::vector<Json> LanguageServer::publish_due(Time now) { return publish(now, now); }

// Takes the waiting documents without regard to their debounce, while the findings across files
// still wait for their own time.
std::vector<Json> LanguageServer::publish_changed(Time now) {
  return publish(now, std::numeric_limits<Time>::max());
}

// Refreshes the findings across files first, so that documents checked in place below are
// published with the new ones. Then each document due by documents_until is checked or handed to
// the worker.
std::vector<Json> LanguageServer::publish(Time now, Time documents_until) {
  std::vector<Json> out;
  if (across_due_ && *across_due_ <= now) {
    across_due_.reset();
    refresh_across(out);
  }
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->second > documents_until) {
      ++it;
      continue;
    }
    WorkspaceFile* file = workspace_.find(it->first);
    if (file != nullptr && file->open) {
      // The editor's edits are converted for the check once their wait is over.
      workspace_.convert(*file);
    }
    if (file != nullptr && file->open && checks_) {
      // The count goes along with a copy of the bytes; checked compares the two counts when the
      // result returns.
      checks_->hand({file->uri, edits_[file->uri], file->path, file->cp932, check_options()});
    } else if (file != nullptr && file->open) {
      checked(file->uri, edits_[file->uri],
              rechecks_->check(file->uri, file->path, file->cp932, check_options()), out);
    }
    // The entry goes even if the document is no longer open, or next_deadline would keep returning
    // a time already past.
    it = due_.erase(it);
  }
  return out;
}

// Delivers what the worker has finished. Without a worker there is nothing to collect, as publish
// passes its results to checked itself.
std::vector<Json> LanguageServer::take_checked() {
  std::vector<Json> out;
  if (!checks_) {
    return out;
  }
  for (BackgroundChecks::Done& done : checks_->take()) {
    checked(done.uri, done.edit, std::move(done.found), out);
  }
  return out;
}

// Accepts a result only if the document is still open and unedited since: a result for edit 5 is
// dropped once the count stands at 6, and the document, due again by then, gets a newer one.
void LanguageServer::checked(const std::string& uri, std::uint64_t edit, std::vector<Diagnostic> found,
                             std::vector<Json>& out) {
  const WorkspaceFile* file = workspace_.find(uri);
  const auto edits = edits_.find(uri);
  if (file == nullptr || !file->open || edits == edits_.end() || edits->second != edit) {
    return;
  }
  findings_[uri] = std::move(found);
  out.push_back(publication(*file));
}

// Joins the document's own findings, kept by uri, with those across files, kept by path, and
// remembers what it built in published_. Its callers have an entry in findings_ for the document,
// so the lookup adds none while refresh_across walks that map.
Json LanguageServer::publication(const WorkspaceFile& file) {
  std::vector<Diagnostic> found = findings_[file.uri];
  if (const auto across = across_.find(file.path); across != across_.end()) {
    found.insert(found.end(), across->second.begin(), across->second.end());
  }
  Json diagnostics = diagnostics_json(context(), file, found);
  published_[file.uri] = diagnostics;
  return notification_message("textDocument/publishDiagnostics",
                              {{"uri", file.uri}, {"version", file.version}, {"diagnostics", diagnostics}});
}

// Recomputes the findings across files and sends only the documents whose diagnostics differ from
// the last ones sent. An edited document has no entry in findings_ until its new check is done, so
// it is passed over here and its old findings are not shown against the new text.
void LanguageServer::refresh_across(std::vector<Json>& out) {
  across_ = findings_across(workspace_, check_options());
  for (const auto& [uri, found] : findings_) {
    const WorkspaceFile* file = workspace_.find(uri);
    if (file == nullptr || !file->open) {
      continue;
    }
    const auto published = published_.find(uri);
    // Copied before publication is called, because that overwrites the entry in published_;
    // compared afterwards, the two would be equal each time and nothing would be sent.
    const Json before = published == published_.end() ? Json() : published->second;
    Json message = publication(*file);
    if (message["params"]["diagnostics"] != before) {
      out.push_back(std::move(message));
    }
  }
}
