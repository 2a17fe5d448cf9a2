// The language server in process, as an editor drives it: the lifecycle and its errors, cancellation,
// the documents and their debounced diagnostics, and each feature over a small workspace on disk.

#include "kit/lsp_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/check.h"
#include "kit/lsp_format.h"
#include "kit/lsp_workspace.h"

namespace {

namespace fs = std::filesystem;

// A workspace folder of its own: 12.txt jumps to 13 and sets and tests flag 10, 13.txt tests flag 10
// and answers with 12, area1.csv starts 12.
class Scenario {
 public:
  // A folder made anew for each test, so that runs side by side (two checkouts, or ctest -j) never share
  // one.
  Scenario() : root_(made_folder()) {
    fs::create_directories(root_ / ".hidden");
    write("12.txt", "ADV\r\nFLAGSET 10, 1\r\nIF (FLAG(10) == 1)\r\n\tWAIT 30\r\nENDIF\r\nGOTO 13\r\n");
    write("13.txt",
          "NAME 1\r\nMSG \"\x82\xA0\"\r\nSELECT \"q\", \"a\", 12, \"b\", 14\r\nFLAGADD 11, FLAG10\r\n");
    write("area1.csv", "12,0,10,,,,\n,1,3,0,0,,\n");
    write(".hidden/99.txt", "GOTO 13\r\n");
  }
  ~Scenario() { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string uri(const std::string& name) const { return uri_from_path((root_ / name).generic_string()); }
  std::string folder() const { return uri_from_path(root_.generic_string()); }

 private:
  static fs::path made_folder() {
    std::string pattern = (fs::temp_directory_path() / "evkit-lsp-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    return pattern;
  }

  fs::path root_;
};

Frame frame(const Json& message) { return {message.dump(), {}}; }

Json request(int id, const std::string& method, const Json& params) {
  return request_message(id, method, params);
}

Json at(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// A server and its answers.
struct Session {
  std::ostringstream log;
  LanguageServer server{ServerOptions{.debounce = 5000, .language = Language::english, .log = &log}};
  LanguageServer::Time now = 0;

  std::vector<Json> send(const std::vector<Json>& messages) {
    std::vector<Frame> frames;
    for (const Json& message : messages) {
      frames.push_back(frame(message));
    }
    return server.receive(frames, now);
  }
  Json call(const std::string& method, const Json& params) {
    const std::vector<Json> answers = send({request(7, method, params)});
    EXPECT_EQ(answers.size(), 1u) << method;
    return answers.empty() ? Json() : answers.front();
  }
  Json result(const std::string& method, const Json& params) {
    const Json answer = call(method, params);
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
    return answer.value("result", Json());
  }
  void start(const Json& params) {
    send({request(1, "initialize", params), notification_message("initialized", Json::object())});
  }
  // Starts with the folder as the workspace's.
  void start_in(const std::string& folder, const Json& capabilities = Json::object()) {
    start({{"capabilities", capabilities}, {"workspaceFolders", {{{"uri", folder}, {"name", "s"}}}}});
  }
};

int error_code(const Json& answer) { return answer.at("error").at("code").get<int>(); }

TEST(LspServer, LifecycleAndItsErrors) {
  Session session;
  EXPECT_EQ(error_code(session.call("textDocument/hover", Json::object())), rpc_error::kServerNotInitialized);
  const Json initialized = session.call("initialize", {{"capabilities", Json::object()}});
  EXPECT_EQ(initialized["result"]["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(initialized["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_EQ(error_code(session.call("initialize", Json::object())), rpc_error::kInvalidRequest);
  EXPECT_EQ(error_code(session.call("workspace/symbol", Json::object())), rpc_error::kMethodNotFound);
  EXPECT_EQ(error_code(session.call("textDocument/hover", {{"textDocument", 3}})), rpc_error::kInvalidParams);
  EXPECT_EQ(error_code(session.call("textDocument/hover", Json::array())), rpc_error::kInvalidParams);
  // Bad frames and bodies are answered with an error of id null, and the server goes on.
  const std::vector<Json> answers =
      session.server.receive({{{}, "a header without Content-Length"}, {"{", {}}}, 0);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(error_code(answers[0]), rpc_error::kParseError);
  EXPECT_EQ(error_code(answers[1]), rpc_error::kParseError);
  EXPECT_TRUE(answers[1]["id"].is_null());
  EXPECT_TRUE(session.send({notification_message("no/such", Json::object())}).empty());
  EXPECT_EQ(session.call("shutdown", nullptr)["result"], nullptr);
  EXPECT_EQ(error_code(session.call("textDocument/hover", Json::object())), rpc_error::kInvalidRequest);
  EXPECT_FALSE(session.server.exit_status());
  session.send({notification_message("exit", nullptr)});
  EXPECT_EQ(session.server.exit_status(), 0);

  Session abrupt;
  abrupt.start({{"capabilities", Json::object()}});
  abrupt.send({notification_message("exit", nullptr)});
  EXPECT_EQ(abrupt.server.exit_status(), 1);
}

TEST(LspServer, OffersUtf8PositionsAndRegistersTheWatcher) {
  Session session;
  const std::vector<Json> answers = session.send(
      {request(1, "initialize",
               {{"capabilities",
                 {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}},
                  {"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}})});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["result"]["capabilities"]["positionEncoding"], "utf-8");
  EXPECT_EQ(answers[1]["method"], "client/registerCapability");
  EXPECT_EQ(answers[1]["params"]["registrations"][0]["method"], "workspace/didChangeWatchedFiles");
}

TEST(LspServer, ACancelledRequestStillWaitingIsAnsweredAsCancelled) {
  Session session;
  session.start({{"capabilities", Json::object()}});
  const std::vector<Json> answers =
      session.send({request(5, "shutdown", nullptr), notification_message("$/cancelRequest", {{"id", 5}}),
                    notification_message("$/cancelRequest", {{"id", 99}})});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(error_code(answers[0]), rpc_error::kRequestCancelled);
  EXPECT_FALSE(session.call("textDocument/hover", Json::object()).contains("result"));  // not shut down
}

const std::string kOpened = "file:///w/5.txt";

Json open_params(const std::string& text) {
  return {{"textDocument", {{"uri", kOpened}, {"languageId", "evscript"}, {"version", 1}, {"text", text}}}};
}

Json change(int version, int line, int from, int to, const std::string& text) {
  return notification_message(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kOpened}, {"version", version}}},
       {"contentChanges",
        {{{"range",
           {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
          {"text", text}}}}});
}

// Random edits of an open document, one or two before each wait: every publication is the one a server
// that opens the edited text whole publishes, and so are the outline and the hovers (the index made
// again when they ask). The pieces put in hold Japanese, a character CP932 cannot hold, quotes, "#" and
// line ends, so that the conversion of the changed lines and the resumed check meet all of them.
TEST(LspServer, EditsArePublishedAsTheWholeEditedTextIs) {
  const std::vector<std::string> lines = {"TXTDELETE",
                                          "wait 30",
                                          "WAIT 300000",
                                          "ADV",
                                          "NAME 1",
                                          "MSG \"\xE3\x81\x82\xE3\x81\x84\"",
                                          "MSG \"open",
                                          "IF (FLAG(10) == 1)",
                                          "ENDIF",
                                          "FLAGSET 10, 1",
                                          "GOTO 13",
                                          "SELECT \"q\", \"a\", 12, \"b\", 14",
                                          "// note",
                                          "WAIT\xE3\x80\x80"
                                          "1",
                                          "MSG \"\xF0\x9F\x98\x80\"",
                                          "#X",
                                          ""};
  const std::vector<std::string> pieces = {
      "", "\n", "T", "t", "\"", "#", " ", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\r\n"};
  std::mt19937 random(26);
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto opened = [](const std::string& text, int version) {
    return notification_message(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", kOpened}, {"languageId", "evscript"}, {"version", version}, {"text", text}}}});
  };
  for (int document = 0; document < 24; ++document) {
    std::string text;
    for (std::size_t k = 2 + pick(document % 3 == 2 ? 200 : 12); k > 0; --k) {
      text += lines[pick(lines.size())] + "\n";
    }
    TextLines model(text);
    Session session;
    session.start({{"capabilities", Json::object()}});
    session.send({opened(text, 1)});
    session.server.publish_due(session.now);
    for (int version = 2; version < 30; ++version) {
      Json changes = Json::array();
      for (std::size_t k = 1 + pick(2); k > 0; --k) {
        const auto first = static_cast<std::int64_t>(pick(model.line_count()));
        const auto last = std::min<std::int64_t>(first + static_cast<std::int64_t>(pick(3)),
                                                 static_cast<std::int64_t>(model.line_count()) - 1);
        const Json start = {{"line", first}, {"character", pick(6)}};
        const Json end = {
            {"line", last},
            {"character", last == first ? start["character"].get<std::size_t>() + pick(3) : pick(6)}};
        const std::string piece =
            pick(3) == 0 ? lines[pick(lines.size())] + "\n" : pieces[pick(pieces.size())];
        const std::size_t begin = *model.offset(first, start["character"], PositionEncoding::utf16);
        const std::size_t stop = *model.offset(last, end["character"], PositionEncoding::utf16);
        model.replace(begin, stop, piece);
        changes.push_back({{"range", {{"start", start}, {"end", end}}}, {"text", piece}});
      }
      session.now += 1000;
      session.send({notification_message(
          "textDocument/didChange",
          {{"textDocument", {{"uri", kOpened}, {"version", version}}}, {"contentChanges", changes}})});
      const std::vector<Json> published = session.server.publish_due(session.now + 5000);
      Session whole;
      whole.start({{"capabilities", Json::object()}});
      whole.send({opened(model.text(), version)});
      const std::vector<Json> expected = whole.server.publish_due(whole.now);
      ASSERT_FALSE(published.empty());
      ASSERT_EQ(published.back(), expected.back())
          << "document " << document << ", version " << version << ":\n"
          << model.text();
      const Json symbols = {{"textDocument", {{"uri", kOpened}}}};
      EXPECT_EQ(session.result("textDocument/documentSymbol", symbols),
                whole.result("textDocument/documentSymbol", symbols));
      const Json position =
          at(kOpened, static_cast<int>(pick(model.line_count())), static_cast<int>(pick(8)));
      EXPECT_EQ(session.result("textDocument/hover", position), whole.result("textDocument/hover", position));
    }
  }
}

TEST(LspServer, DiagnosticsAreTheCheckersAndOnlyTheLatestVersionsAfterTheWait) {
  Session session;
  session.start({{"capabilities", Json::object()}});
  session.send({notification_message("textDocument/didOpen", open_params("ADV\nBG 3\nFOO 1\n"))});
  std::vector<Json> published = session.server.publish_due(0);
  ASSERT_EQ(published.size(), 1u);
  // FOO is no command: E239 at its first character, the unknown name as related information.
  const Json expected = {
      {"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 1}}}}},
      {"severity", 1},
      {"code", "E239"},
      {"source", "evkit"}};
  const Json& diagnostic = published[0]["params"]["diagnostics"].at(0);
  for (const auto& [key, value] : expected.items()) {
    EXPECT_EQ(diagnostic[key], value) << key;
  }
  const std::string bytes = "ADV\nBG 3\nFOO 1\n";
  const std::vector<Diagnostic> checked =
      check_bytes("/w/5.txt", std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  CheckOptions{.language = Language::english});
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(diagnostic["message"], checked[0].message);
  EXPECT_EQ(diagnostic["relatedInformation"][0]["message"], "FOO");
  EXPECT_EQ(published[0]["params"]["version"], 1);

  // Two edits 1 ms apart: BG 3 becomes BG 300 (E237 at the number), then FOO becomes SE. Only the text
  // of version 3 is checked, 5 ms after the last edit.
  session.now = 1000;
  session.send({change(2, 1, 4, 4, "00")});
  session.now = 2000;
  session.send({change(3, 2, 0, 3, "SE")});
  EXPECT_TRUE(session.server.publish_due(6999).empty());
  EXPECT_EQ(session.server.next_deadline(), 7000);
  published = session.server.publish_due(7000);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["version"], 3);
  ASSERT_EQ(published[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["code"], "E237");
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["range"]["start"],
            Json({{"line", 1}, {"character", 3}}));
  EXPECT_FALSE(session.server.next_deadline());

  // A change outside the text is refused with a line in the log; the text stays as it was.
  session.send({change(4, 9, 0, 0, "X")});
  EXPECT_NE(session.log.str().find("a change's range lies outside the document"), std::string::npos);
  const Json hover = session.result("textDocument/hover", at(kOpened, 2, 0));
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("SE"), std::string::npos);
  // A position outside the text is an error, not a guess.
  EXPECT_EQ(error_code(session.call("textDocument/hover", at(kOpened, 9, 0))), rpc_error::kInvalidParams);

  EXPECT_EQ(session.server.publish_due(50000).size(), 1u);
  // A character CP932 cannot hold is an error at its place; the rest is checked as a "?" there.
  session.send({notification_message(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", "file:///w/6.txt"}, {"version", 1}, {"text", "MSG \"\xF0\x9F\x98\x80\"\n"}}}})});
  published = session.server.publish_due(100000);
  ASSERT_EQ(published.size(), 1u);
  const Json& unmappable = published[0]["params"]["diagnostics"].at(0);
  EXPECT_EQ(unmappable["code"], "E000");
  EXPECT_EQ(unmappable["range"],
            Json({{"start", {{"line", 0}, {"character", 5}}}, {"end", {{"line", 0}, {"character", 7}}}}));

  session.send({notification_message("textDocument/didClose", {{"textDocument", {{"uri", kOpened}}}})});
  EXPECT_EQ(error_code(session.call("textDocument/hover", at(kOpened, 0, 0))), rpc_error::kInvalidParams);
}

// Once the input holds nothing more, the changed documents are checked at once, without waiting out the
// debounce: two changes received together give one check, of the later version alone, and a single
// change is published at the time it came; nothing is published again when the debounce would have
// ended.
TEST(LspServer, ChangesAreCheckedAsSoonAsTheInputHoldsNothingMore) {
  Session session;
  session.start({{"capabilities", Json::object()}});
  session.send({notification_message("textDocument/didOpen", open_params("ADV\nBG 3\nFOO 1\n"))});
  ASSERT_EQ(session.server.publish_changed(0).size(), 1u);

  // BG 3 becomes BG 300 (E237 at the number), then FOO becomes SE.
  session.now = 1000;
  session.send({change(2, 1, 4, 4, "00"), change(3, 2, 0, 3, "SE")});
  std::vector<Json> published = session.server.publish_changed(1000);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["version"], 3);
  ASSERT_EQ(published[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["code"], "E237");

  // BG 300 back to BG 3: published at once, with nothing to say.
  session.now = 2000;
  session.send({change(4, 1, 4, 6, "")});
  published = session.server.publish_changed(2000);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["version"], 4);
  EXPECT_EQ(published[0]["params"]["diagnostics"], Json::array());
  EXPECT_TRUE(session.server.publish_due(7000).empty());
  EXPECT_FALSE(session.server.next_deadline());
}

// A diagnostic's code links to its section of the page of the codes, for a client that takes such links
// (LSP 3.16's codeDescription) and only for one; a code that is none of the compiler's gets no link.
TEST(LspServer, EachCodeLinksToItsExplanationForAClientThatTakesTheLinks) {
  for (const bool takes : {true, false}) {
    std::ostringstream log;
    LanguageServer server{ServerOptions{.debounce = 0,
                                        .language = Language::english,
                                        .log = &log,
                                        .codes_page = "file:///usr/share/doc/evconv/codes.html"}};
    const Json capabilities = {
        {"textDocument", {{"publishDiagnostics", {{"codeDescriptionSupport", takes}}}}}};
    server.receive({frame(request(1, "initialize", {{"capabilities", capabilities}})),
                    frame(notification_message("initialized", Json::object())),
                    frame(notification_message("textDocument/didOpen",
                                               open_params("ADV\nBG x\nMSG \"\xF0\x9F\x98\x80\"\n")))},
                   0);
    const std::vector<Json> published = server.publish_due(0);
    ASSERT_EQ(published.size(), 1u);
    std::map<std::string, Json> links;  // code, its codeDescription (null without one)
    for (const Json& diagnostic : published[0]["params"]["diagnostics"]) {
      links[diagnostic["code"]] = diagnostic.value("codeDescription", Json());
    }
    EXPECT_EQ(
        links,
        (std::map<std::string, Json>{
            {"E000", Json()},
            {"E150", takes ? Json({{"href", "file:///usr/share/doc/evconv/codes.html#E150"}}) : Json()}}));
  }
}

// A workspace folder with a link to /dev/zero and a FIFO named like scripts: initialize reads neither
// (it would wait or read without end) and answers, and the scenario's own files are indexed.
TEST(LspServer, AWorkspaceWithLinksToDevicesAndFifosIsReadWithoutThem) {
  Scenario scenario;
  const fs::path root = path_from_uri(scenario.folder());
  fs::create_symlink("/dev/zero", root / "5.txt");
  ASSERT_EQ(::mkfifo((root / "6.txt").c_str(), 0644), 0);
  Session session;
  const Json answer =
      session.call("initialize", {{"capabilities", Json::object()}, {"rootUri", scenario.folder()}});
  EXPECT_TRUE(answer.contains("result")) << answer.dump();
  session.send({notification_message("initialized", Json::object())});
  const Json found = session.result("textDocument/definition", at(scenario.uri("12.txt"), 5, 5));
  EXPECT_EQ(found.at(0).at("uri"), scenario.uri("13.txt"));
}

// With background checks a document's check runs on the server's thread: requests are answered while
// it runs, and the result of an edit that a later edit has replaced is dropped, never published; the
// later one is checked in its turn.
TEST(LspServer, BackgroundChecksLeaveRequestsFreeAndPublishOnlyTheLatestEdit) {
  std::mutex mutex;
  std::condition_variable ended;
  int checks = 0;
  const auto wait_for_checks = [&](int count) {
    std::unique_lock lock(mutex);
    return ended.wait_for(lock, std::chrono::seconds(60), [&] { return checks >= count; });
  };
  std::ostringstream log;
  LanguageServer server{ServerOptions{.debounce = 5000,
                                      .language = Language::english,
                                      .log = &log,
                                      .background_checks = true,
                                      .checked = [&] {
                                        {
                                          const std::lock_guard lock(mutex);
                                          ++checks;
                                        }
                                        ended.notify_one();
                                      }}};
  const auto send = [&](const Json& message, LanguageServer::Time now) {
    return server.receive({frame(message)}, now);
  };
  send(request(1, "initialize", {{"capabilities", Json::object()}}), 0);
  send(notification_message("initialized", Json::object()), 0);
  send(notification_message("textDocument/didOpen", open_params("ADV\nBG 3\nFOO 1\n")), 0);
  EXPECT_TRUE(server.publish_due(0).empty());  // handed to the thread
  const std::vector<Json> hovered = send(request(2, "textDocument/hover", at(kOpened, 1, 0)), 0);
  ASSERT_EQ(hovered.size(), 1U);
  EXPECT_TRUE(hovered[0].contains("result"));
  ASSERT_TRUE(wait_for_checks(1));
  std::vector<Json> published = server.take_checked();
  ASSERT_EQ(published.size(), 1U);
  EXPECT_EQ(published[0]["params"]["version"], 1);
  ASSERT_EQ(published[0]["params"]["diagnostics"].size(), 1U);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["code"], "E239");

  // Version 2 is handed on, version 3 comes before its result is taken: 2's result is dropped.
  send(change(2, 2, 0, 3, "SE"), 1000);
  EXPECT_TRUE(server.publish_due(6000).empty());
  send(change(3, 1, 4, 4, "00"), 7000);
  ASSERT_TRUE(wait_for_checks(2));
  EXPECT_TRUE(server.take_checked().empty());
  EXPECT_TRUE(server.publish_due(12000).empty());
  ASSERT_TRUE(wait_for_checks(3));
  published = server.take_checked();
  ASSERT_EQ(published.size(), 1U);
  EXPECT_EQ(published[0]["params"]["version"], 3);
  ASSERT_EQ(published[0]["params"]["diagnostics"].size(), 1U);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["code"], "E237");
}
TEST(LspServer, HoverCompletionAndSignatureHelp) {
  Session session;
  session.start({{"capabilities", Json::object()}});
  session.send(
      {notification_message("textDocument/didOpen", open_params("ADV\nBG 300\nGOTO 1\nCHILR 4, 2\nG"))});
  std::string text = session.result("textDocument/hover", at(kOpened, 2, 1))["contents"]["value"];
  // The command's section of the language reference: what it does, its form, parameters and record.
  EXPECT_EQ(
      text,
      "\n### `GOTO`\n\nRuns the given script next; it must be the script's last command.\n\n`GOTO script`\n\n"
      "| Parameter | Meaning | Accepted |\n|---|---|---|\n| script | the script's ID | 0 to 65535; refused "
      "with 238 above |\n\nRecord, 3 bytes:\n\n| Offset | Width | Field |\n|---|---|---|\n| +0 | u8 | 4 "
      "(the opcode) |\n| +1 | u16 | script |\n\nEvery command after a GOTO is refused with 310.\n");
  text = session.result("textDocument/hover", at(kOpened, 2, 6))["contents"]["value"];
  EXPECT_EQ(text, "`1`: script ID 1");
  // A number its field refuses: the range and the code of the layout.
  EXPECT_EQ(session.result("textDocument/hover", at(kOpened, 1, 4))["contents"]["value"],
            "`300`: outside 0 to 255: refused with 237");
  EXPECT_EQ(session.result("textDocument/hover", at(kOpened, 3, 6))["contents"]["value"],
            "`4`: stored in two bytes, the game gets 4");
  EXPECT_TRUE(session.result("textDocument/hover", at(kOpened, 3, 8)).is_null());  // the blank after a comma

  Json items = session.result("textDocument/completion", at(kOpened, 4, 1))["items"];
  const auto item =
      std::find_if(items.begin(), items.end(), [](const Json& i) { return i["label"] == "GOTO"; });
  ASSERT_NE(item, items.end());
  EXPECT_EQ((*item)["insertTextFormat"], 2);
  EXPECT_EQ((*item)["textEdit"]["newText"], "GOTO ${1:script}");
  EXPECT_EQ((*item)["textEdit"]["range"]["start"]["character"], 0);
  const auto adv =
      std::find_if(items.begin(), items.end(), [](const Json& i) { return i["label"] == "TXTDELETE"; });
  ASSERT_NE(adv, items.end());
  EXPECT_EQ((*adv)["textEdit"]["newText"], "TXTDELETE");
  // After GOTO: the script IDs of the workspace, here only the open 5.txt.
  items = session.result("textDocument/completion", at(kOpened, 2, 5))["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["label"], "5");
  EXPECT_TRUE(session.result("textDocument/completion", at(kOpened, 1, 3))["items"].empty());

  const Json help = session.result("textDocument/signatureHelp", at(kOpened, 3, 9));  // at CHILR's "2"
  EXPECT_EQ(help["activeParameter"], 1);
  EXPECT_TRUE(session.result("textDocument/signatureHelp", at(kOpened, 3, 2)).is_null());
}

TEST(LspServer, AcrossTheWorkspace) {
  const Scenario scenario;
  Session session;
  session.start_in(scenario.folder());
  const std::string twelve = scenario.uri("12.txt");
  const std::string thirteen = scenario.uri("13.txt");
  const Json start = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}};
  auto range = [](int line, int from, int to) {
    return Json(
        {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}});
  };
  // The GOTO 13 of a file not open in the editor leads to 13.txt; the table's 12 to 12.txt. The hidden
  // folder's 99.txt is not read.
  EXPECT_EQ(session.result("textDocument/definition", at(twelve, 5, 5)),
            Json::array({{{"uri", thirteen}, {"range", start}}}));
  EXPECT_EQ(session.result("textDocument/definition", at(scenario.uri("area1.csv"), 0, 1)),
            Json::array({{{"uri", twelve}, {"range", start}}}));
  EXPECT_EQ(session.result("textDocument/references", at(twelve, 5, 6)),
            Json::array({{{"uri", twelve}, {"range", range(5, 5, 7)}}}));
  // Script 12: the SELECT answer in 13.txt and the table's row.
  Json found = session.result("textDocument/references", at(twelve, 5, 0));
  EXPECT_TRUE(found.empty());
  found = session.result("textDocument/references", at(thirteen, 2, 17));
  EXPECT_EQ(found, Json::array({{{"uri", thirteen}, {"range", range(2, 17, 19)}},
                                {{"uri", scenario.uri("area1.csv")}, {"range", range(0, 0, 2)}}}));
  // Flag 10: set and tested in 12.txt, tested in 13.txt.
  EXPECT_EQ(session.result("textDocument/references", at(twelve, 2, 9)),
            Json::array({{{"uri", twelve}, {"range", range(1, 8, 10)}},
                         {{"uri", twelve}, {"range", range(2, 9, 11)}},
                         {{"uri", thirteen}, {"range", range(3, 16, 18)}}}));
  EXPECT_EQ(session.result("textDocument/prepareRename", at(thirteen, 3, 17)),
            Json({{"range", range(3, 16, 18)}, {"placeholder", "10"}}));
  const Json edits = session.result("textDocument/rename", {{"textDocument", {{"uri", thirteen}}},
                                                            {"position", {{"line", 3}, {"character", 17}}},
                                                            {"newName", "200"}});
  EXPECT_EQ(edits["changes"][twelve], Json::array({{{"range", range(1, 8, 10)}, {"newText", "200"}},
                                                   {{"range", range(2, 9, 11)}, {"newText", "200"}}}));
  EXPECT_EQ(edits["changes"][thirteen], Json::array({{{"range", range(3, 16, 18)}, {"newText", "200"}}}));
  EXPECT_EQ(error_code(session.call("textDocument/rename", {{"textDocument", {{"uri", thirteen}}},
                                                            {"position", {{"line", 3}, {"character", 17}}},
                                                            {"newName", "65536"}})),
            rpc_error::kInvalidParams);
  EXPECT_EQ(error_code(session.call("textDocument/rename", {{"textDocument", {{"uri", thirteen}}},
                                                            {"position", {{"line", 0}, {"character", 1}}},
                                                            {"newName", "1"}})),
            rpc_error::kRequestFailed);

  // The outline: the IF block holds its WAIT's nothing but ends at ENDIF; the GOTO stands after it.
  const Json symbols = session.result("textDocument/documentSymbol", {{"textDocument", {{"uri", twelve}}}});
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0]["name"], "IF (FLAG(10) == 1)");
  EXPECT_EQ(symbols[0]["range"],
            Json({{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 4}, {"character", 5}}}}));
  EXPECT_EQ(symbols[1]["name"], "GOTO 13");
  const Json choices = session.result("textDocument/documentSymbol", {{"textDocument", {{"uri", thirteen}}}});
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0]["name"], "SELECT q");
  EXPECT_EQ(choices[0]["children"].size(), 2u);
  EXPECT_EQ(choices[0]["children"][1]["detail"], "script 14");

  // A file written on disk is read again when the client says so.
  scenario.write("14.txt", "GOTO 12\r\n");
  session.send({notification_message("workspace/didChangeWatchedFiles",
                                     {{"changes", {{{"uri", scenario.uri("14.txt")}, {"type", 1}}}}})});
  EXPECT_EQ(session.result("textDocument/definition", at(thirteen, 2, 29)),
            Json::array({{{"uri", scenario.uri("14.txt")}, {"range", start}}}));
}

// A file on disk saved as UTF-8 is read as UTF-8, and its places count its characters: on
// `SELECT "どこ", "左", 12, ...` the 12 is at characters 18 to 20, in UTF-16 as in UTF-8 characters.
TEST(LspServer, AFileOnDiskSavedAsUtf8IsCountedInItsOwnCharacters) {
  const Scenario scenario;
  scenario.write("15.txt", reinterpret_cast<const char*>(
                               u8"MSG \"やあ\"\r\nSELECT \"どこ\", \"左\", 12, \"右\", 14\r\n"));
  Session session;
  session.start_in(scenario.folder());
  const Json found = session.result("textDocument/references", at(scenario.uri("13.txt"), 2, 17));
  const Json place = {
      {"uri", scenario.uri("15.txt")},
      {"range", {{"start", {{"line", 1}, {"character", 18}}}, {"end", {{"line", 1}, {"character", 20}}}}}};
  EXPECT_NE(std::find(found.begin(), found.end(), place), found.end()) << found.dump();
}

TEST(LspFormat, TheCanonicalFormKeepsWhatTheCompilerReads) {
  // Every line keeps its own line end, CR LF or LF.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  BG   3\nCHILR 45,2 \n", "BG 3\nCHILR 45, 2\n"},
      {"IF (FLAG(1) == 1)\nIF (FLAG(2)  ==  2)\n  WAIT 3\nENDIF\nENDIF\n",
       "IF (FLAG(1) == 1)\n\tIF (FLAG(2)  ==  2)\n\t\tWAIT 3\n\tENDIF\nENDIF\n"},
      {"SELECT \"a, b\" ,\"c\",12\n", "SELECT \"a, b\", \"c\", 12\n"},
      {"// head\r\n\r\nCHL 1   // left\r\n", "// head\r\n\r\nCHL 1 // left\r\n"},
      {"BG  1\r\nBG  2\nBG  3\r\n", "BG 1\r\nBG 2\nBG 3\r\n"},
      {"MSG \"open\r\nstill  , open\"\n", "MSG \"open\r\nstill  , open\"\n"},
      {"GOTO 1\nBG 2", "GOTO 1\nBG 2"},
      {"BG\t1\n\x1A BG  2\n", "BG\t1\n\x1A BG  2\n"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(canonical_script(input), expected) << input;
  }
}

}  // namespace

TEST(LspServer, TheHoverOfASpeakerGivesTheCastTablesName) {
  const Scenario scenario;
  scenario.write("evkit.toml", "[names]\n1 = \"Aiko\"\n");
  scenario.write("14.txt", "NAME 2\r\n");
  Session session;
  session.start_in(scenario.folder());
  // NAME 1 of 13.txt: the cast table's name; NAME 2 has none.
  std::string text =
      session.result("textDocument/hover", at(scenario.uri("13.txt"), 0, 5))["contents"]["value"];
  EXPECT_TRUE(text.ends_with("\n\nSpeaker: Aiko")) << text;
  text = session.result("textDocument/hover", at(scenario.uri("14.txt"), 0, 5))["contents"]["value"];
  EXPECT_TRUE(text.ends_with("\n\nSpeaker: Name 2")) << text;
}

namespace {

// evkit.play from the script of a document: the workspace's files as the editor holds them (13.txt
// open with an unsaved change), the answers given, the events and the text transcript.
TEST(LspServer, PlaysFromTheDocumentsScript) {
  Scenario scenario;
  Session session;
  session.start_in(scenario.folder());
  session.send({notification_message("textDocument/didOpen",
                                     {{"textDocument",
                                       {{"uri", scenario.uri("13.txt")},
                                        {"version", 1},
                                        {"text", "SELECT \"q\", \"a\", 12, \"b\", 14\r\n"}}}})});
  const Json played = session.result(
      "workspace/executeCommand",
      {{"command", "evkit.play"}, {"arguments", {{{"uri", scenario.uri("12.txt")}, {"answers", {2}}}}}});
  EXPECT_EQ(
      played["text"],
      "== script 12\nADV\nFLAG(10) = 1\nIF holds\nWAIT 30\n-> next script 13\n== script 13\n? q\n"
      "  1. a -> 12\n  2. b -> 14\n> 2\n-> next script 14\n== end (error): no script 14 in the scenario at " +
          path_from_uri(scenario.uri("13.txt")) + ":1\n");
  ASSERT_EQ(played["events"].size(), 12u);
  EXPECT_EQ(played["events"][1], Json({{"event", "script"}, {"script", 12}}));
  EXPECT_EQ(error_code(session.call("workspace/executeCommand", {{"command", "evkit.other"}})),
            rpc_error::kInvalidParams);
}

}  // namespace

TEST(LspServer, HoverOnATextShowsItsBoxWithTheBytesEachLineHasLeft) {
  Session session;
  session.start({{"capabilities", Json::object()}});
  const std::string opened = reinterpret_cast<const char*>(
      u8"MSG \"はい/Good morning, it is early\"\nSELECT \"Go?\", \"Yes\", 13\nMSG "
      u8"\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"\n");
  session.send({notification_message("textDocument/didOpen", open_params(opened))});
  // はい is 4 bytes in CP932; the cursor is on the second line of the message.
  std::string text = session.result("textDocument/hover", at(kOpened, 0, 12))["contents"]["value"];
  EXPECT_EQ(text, reinterpret_cast<const char*>(
                      u8"**MSG** message: 3 lines of 35 bytes\n\n```text\nはい\n  31 bytes "
                      u8"left\nGood morning, it is early\n  10 bytes left\n```\n"));
  text = session.result("textDocument/hover", at(kOpened, 1, 16))["contents"]["value"];
  EXPECT_EQ(text, "**SELECT** answer: one line of 254 bytes\n\n```text\nYes\n  251 bytes left\n```\n");
  text = session.result("textDocument/hover", at(kOpened, 2, 5))["contents"]["value"];
  EXPECT_EQ(
      text,
      "**MSG** message: 3 lines of 35 bytes\n\n```text\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n  1 byte too "
      "many\n```\n");
  EXPECT_EQ(session.result("textDocument/hover", at(kOpened, 1, 21))["contents"]["value"],
            "`13`: script ID 13");
}

namespace {

Json range_of(int line, int from, int to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

Json rename_at(const std::string& uri, int line, int character, const std::string& name) {
  return {{"textDocument", {{"uri", uri}}},
          {"position", {{"line", line}, {"character", character}}},
          {"newName", name}};
}

// The diagnostics of one document among the published ones, or null when it got none.
Json published_for(const std::vector<Json>& published, const std::string& uri) {
  for (const Json& message : published) {
    if (message["params"]["uri"] == uri) {
      return message["params"]["diagnostics"];
    }
  }
  return nullptr;
}

// An open document gets the findings across the workspace, and gets them again when another file
// changes: on disk (a watched file) or in the editor.
TEST(LspServer, FindingsAcrossFilesFollowTheOtherFiles) {
  const Scenario scenario;
  Session session;
  session.start_in(scenario.folder());
  const std::string twelve = scenario.uri("12.txt");
  const std::string thirteen = scenario.uri("13.txt");
  session.send({notification_message("textDocument/didOpen",
                                     {{"textDocument",
                                       {{"uri", thirteen},
                                        {"version", 1},
                                        {"text",
                                         "NAME 1\r\nMSG \"\xE3\x81\x82\"\r\nSELECT \"q\", \"a\", 12, \"b\", "
                                         "14\r\nFLAGADD 11, FLAG10\r\n"}}}})});
  // The answer 14 leads to no script: W020 at its number.
  Json diagnostics = published_for(session.server.publish_due(0), thirteen);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "W020");
  EXPECT_EQ(diagnostics[0]["severity"], 2);
  EXPECT_EQ(diagnostics[0]["range"], range_of(2, 26, 27));
  EXPECT_EQ(diagnostics[0]["message"], "SELECT leads to script 14, and no input is script 14");

  // 14.txt is written: after the wait, 13.txt is published again without the warning.
  scenario.write("14.txt", "GOTO 12\r\n");
  session.now = 1000;
  session.send({notification_message("workspace/didChangeWatchedFiles",
                                     {{"changes", {{{"uri", scenario.uri("14.txt")}, {"type", 1}}}}})});
  EXPECT_TRUE(session.server.publish_due(5999).empty());
  diagnostics = published_for(session.server.publish_due(6000), thirteen);
  EXPECT_EQ(diagnostics, Json::array());
  EXPECT_TRUE(session.server.publish_due(7000).empty());  // nothing changed since

  // 12.txt, open in the editor, no longer sets flag 10: both files test it, and both are told.
  session.send({notification_message(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", twelve}, {"version", 1}, {"text", "ADV\r\nIF (FLAG(10) == 1)\r\nENDIF\r\nGOTO 13\r\n"}}}})});
  const std::vector<Json> published = session.server.publish_due(8000);
  diagnostics = published_for(published, thirteen);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "W022");
  EXPECT_EQ(diagnostics[0]["range"], range_of(3, 16, 17));
  diagnostics = published_for(published, twelve);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "W022");
  EXPECT_EQ(diagnostics[0]["range"], range_of(1, 9, 10));
}

// The diagnostics published for 15.txt, opened with the text in the scenario's folder under the project
// file.
Json published_for_fifteen(const std::string& project, const std::string& text) {
  const Scenario scenario;
  scenario.write("evkit.toml", project);
  Session session;
  session.start_in(scenario.folder());
  const std::string fifteen = scenario.uri("15.txt");
  session.send({notification_message(
      "textDocument/didOpen", {{"textDocument", {{"uri", fifteen}, {"version", 1}, {"text", text}}}})});
  return published_for(session.server.publish_due(0), fifteen);
}

// evkit.toml's warnings hold in the editor as in check: a warning made an error, another turned on.
TEST(LspServer, TheProjectFilesWarningsHoldForTheFindingsAcrossFiles) {
  // 14 leads nowhere, an error now; nothing names 15.txt.
  const Json diagnostics = published_for_fifteen("[warnings]\nerror = true\nenable = [\"unreferenced\"]\n",
                                                 "SELECT \"q\", \"a\", 12, \"b\", 14\r\n");
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "W020");
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[1]["code"], "W023");
  EXPECT_EQ(diagnostics[1]["range"], range_of(0, 0, 1));
}

// evkit.toml's entry scripts and the flag warnings hold in the editor as in check: 15 is an entry point,
// so nothing tells that no row names it, and its condition on flag 1, set only to 1, is told.
TEST(LspServer, TheProjectsEntryScriptsAndTheFlagWarningsHoldInTheEditor) {
  const Json diagnostics = published_for_fifteen(
      "[warnings]\nenable = [\"unreferenced\", \"condition-never-holds\"]\n[scenario]\nentry = [15]\n",
      "FLAGSET 1, 1\r\nIF (FLAG(1) == 2)\r\nENDIF\r\n");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "W026");
  EXPECT_EQ(diagnostics[0]["range"], range_of(1, 3, 4));
}

// A flag or a script ID is renamed only to a number that nothing uses; a script ID across its GOTOs,
// answers and table rows, and its file with it.
TEST(LspServer, RenameRefusesANumberInUseAndRenamesAScriptsFile) {
  const Scenario scenario;
  const std::string twelve = scenario.uri("12.txt");
  const std::string thirteen = scenario.uri("13.txt");
  const std::string table = scenario.uri("area1.csv");
  Session session;
  session.start_in(scenario.folder(),
                   {{"workspace", {{"workspaceEdit", {{"resourceOperations", {"rename"}}}}}}});
  const std::string folder = path_from_uri(scenario.folder());
  // Flag 10 to 11: FLAGADD 11 of 13.txt uses it.
  Json answer = session.call("textDocument/rename", rename_at(twelve, 1, 9, "11"));
  EXPECT_EQ(error_code(answer), rpc_error::kRequestFailed);
  EXPECT_EQ(answer["error"]["message"], "flag 11 is already in use, at " + folder + "/13.txt:4:9");
  // Script 12 to 13: 13.txt is script 13, and 12.txt's GOTO names it.
  answer = session.call("textDocument/rename", rename_at(thirteen, 2, 17, "13"));
  EXPECT_EQ(error_code(answer), rpc_error::kRequestFailed);
  EXPECT_EQ(answer["error"]["message"],
            "script ID 13 is already in use, at " + folder + "/12.txt:6:6, " + folder + "/13.txt");
  EXPECT_EQ(session.result("textDocument/prepareRename", at(table, 0, 1)),
            Json({{"range", range_of(0, 0, 2)}, {"placeholder", "12"}}));
  // Script 12 to 15, from the table's row: the answer, the row, then 12.txt becomes 15.txt.
  const Json edit = session.result("textDocument/rename", rename_at(table, 0, 1, "15"));
  EXPECT_EQ(edit, Json({{"documentChanges",
                         {{{"textDocument", {{"uri", thirteen}, {"version", nullptr}}},
                           {"edits", {{{"range", range_of(2, 17, 19)}, {"newText", "15"}}}}},
                          {{"textDocument", {{"uri", table}, {"version", nullptr}}},
                           {"edits", {{{"range", range_of(0, 0, 2)}, {"newText", "15"}}}}},
                          {{"kind", "rename"}, {"oldUri", twelve}, {"newUri", scenario.uri("15.txt")}}}}}));

  // A client that renames no files gets the text edits and a message naming the file to rename.
  Session plain;
  plain.start_in(scenario.folder());
  const std::vector<Json> answers =
      plain.send({request(8, "textDocument/rename", rename_at(twelve, 5, 5, "16"))});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["result"],
            Json({{"changes", {{twelve, {{{"range", range_of(5, 5, 7)}, {"newText", "16"}}}}}}}));
  EXPECT_EQ(answers[1]["method"], "window/showMessage");
  EXPECT_EQ(answers[1]["params"]["message"], "evkit: this editor does not rename files; rename " + folder +
                                                 "/13.txt to " + folder + "/16.txt");
}

// The quick fixes of the findings, from their fixes: the spelling of a name, a full-width space, a
// missing ENDIF (before the GOTO that ends the script, with the file's line end). The hover on a line the
// compiler refuses still knows its command.
TEST(LspServer, QuickFixesAndTheHoverOfARefusedLine) {
  Session session;
  session.start({{"capabilities", Json::object()}});
  session.send({notification_message("textDocument/didOpen",
                                     open_params("wait 1\r\nBG\xE3\x80\x80"
                                                 "3\r\nIF (FLAG(1) == 1)\r\nWAIT 2\r\nGOTO 5\r\n"))});
  const Json whole = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 4}, {"character", 0}}}};
  const auto fixes = [&](const Json& range) {
    return session.result("textDocument/codeAction", {{"textDocument", {{"uri", kOpened}}},
                                                      {"range", range},
                                                      {"context", {{"diagnostics", Json::array()}}}});
  };
  EXPECT_EQ(fixes(whole), Json::array());  // not yet checked
  const Json diagnostics = published_for(session.server.publish_due(0), kOpened);
  const Json actions = fixes(whole);
  ASSERT_EQ(actions.size(), 3u) << actions.dump() << diagnostics.dump();
  const auto edit_of = [&](const Json& action) { return action["edit"]["changes"][kOpened]; };
  // In the checker's order: the normalisation refuses the full-width space before any line compiles.
  EXPECT_EQ(actions[0]["title"], "Replace the full-width space with a blank");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(edit_of(actions[0]), Json::array({{{"range", range_of(1, 2, 3)}, {"newText", " "}}}));
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "E115");
  EXPECT_EQ(actions[1]["title"], "Change to WAIT");
  EXPECT_EQ(edit_of(actions[1]), Json::array({{{"range", range_of(0, 0, 4)}, {"newText", "WAIT"}}}));
  EXPECT_EQ(actions[1]["diagnostics"][0]["code"], "E239");
  EXPECT_EQ(actions[2]["title"], "Add the missing ENDIF");
  EXPECT_EQ(edit_of(actions[2]), Json::array({{{"range", range_of(4, 0, 0)}, {"newText", "ENDIF\r\n"}}}));
  // Only the fixes of the lines asked for, and none for another kind than quick fixes.
  EXPECT_EQ(fixes(range_of(1, 0, 0)).size(), 1u);
  EXPECT_EQ(session.result("textDocument/codeAction", {{"textDocument", {{"uri", kOpened}}},
                                                       {"range", whole},
                                                       {"context", {{"only", {"refactor"}}}}}),
            Json::array());

  const std::string text = session.result("textDocument/hover", at(kOpened, 1, 1))["contents"]["value"];
  EXPECT_TRUE(text.starts_with("\n### `BG`\n")) << text;
}

}  // namespace
