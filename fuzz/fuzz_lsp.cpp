// The language server's message reader: the input is a byte stream of frames, given to the reader in
// pieces whose sizes the first byte chooses, and every frame is handed to a server that has been
// initialized and holds one document open, so that the fuzzed messages reach the lifecycle, the
// documents and the features with any parameters. Nothing may crash, and every answer must be framed
// again and read back as the message it was. The same bytes are then read as edits of an open
// document, four bytes an edit (twelve at most): every publication after an edit must be the one a
// server that opens the edited text whole publishes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "kit/lsp_protocol.h"
#include "kit/lsp_server.h"
#include "kit/lsp_text.h"

namespace {

Frame body_frame(const Json& message) { return {message.dump(), {}}; }

void check_answers(const std::vector<Json>& answers, const std::uint8_t* data, std::size_t size) {
  for (const Json& answer : answers) {
    FrameReader reader;
    reader.feed(frame_message(answer));
    const std::optional<Frame> frame = reader.next();
    if (!frame || !frame->fault.empty() || read_message(frame->body).kind == RpcKind::invalid) {
      fuzz_failure("an answer does not read back as a message", data, size);
    }
  }
}

const std::string kEdited = "file:///2.txt";

// What an edit puts in: lines of commands (clean ones, refused ones, blocks, texts and quotes that run
// on over lines), single characters, Japanese, a character CP932 cannot hold, line ends.
const std::vector<std::string> kPieces = {"",
                                          "\n",
                                          "T",
                                          "t",
                                          "\"",
                                          "#",
                                          " ",
                                          "\t",
                                          "/",
                                          "1",
                                          "\r\n",
                                          "\xE3\x81\x82",
                                          "\xF0\x9F\x98\x80",
                                          "\xE3\x80\x80",
                                          "TXTDELETE\n",
                                          "wait 30\n",
                                          "WAIT 300000\n",
                                          "ADV\n",
                                          "MSG \"\xE3\x81\x82\"\n",
                                          "MSG \"open\n",
                                          "IF (FLAG(10) == 1)\n",
                                          "ENDIF\n",
                                          "GOTO 13\n",
                                          "NAME 1\n",
                                          "SELECT \"q\", \"a\", 12, \"b\", 14\n",
                                          "#X\n",
                                          "WAIT 1, 2\n",
                                          "FLAGSET 70000, 1\n",
                                          "\x1A"};

void open_document(LanguageServer& server, const std::string& text, int version) {
  server.receive({body_frame(request_message(1, "initialize", {{"capabilities", Json::object()}})),
                  body_frame(notification_message("initialized", Json::object())),
                  body_frame(notification_message(
                      "textDocument/didOpen",
                      {{"textDocument", {{"uri", kEdited}, {"version", version}, {"text", text}}}}))},
                 0);
}

// The last publication among the messages.
Json last_publication(const std::vector<Json>& messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->value("method", "") == "textDocument/publishDiagnostics") {
      return *it;
    }
  }
  return Json();
}

void check_edits(const std::uint8_t* data, std::size_t size) {
  TextLines model("ADV\nTXTDELETE\nIF (FLAG(3) == 1)\nMSG \"\xE3\x81\x82\"\nGOTO 2\nENDIF\nTXTDELETE\n");
  LanguageServer server(ServerOptions{});
  open_document(server, model.text(), 1);
  server.publish_due(0);
  LanguageServer::Time now = 0;
  constexpr std::size_t kMostEdits = 12;
  for (std::size_t at = 0; at + 4 <= size && at < 4 * kMostEdits; at += 4) {
    const auto line = static_cast<std::int64_t>(data[at] % model.line_count());
    const auto last =
        std::min<std::int64_t>(line + data[at + 2] / 64, static_cast<std::int64_t>(model.line_count()) - 1);
    const Json start = {{"line", line}, {"character", data[at + 1] % 12}};
    const Json end = {{"line", last}, {"character", (data[at + 1] % 12) + (data[at + 2] % 4)}};
    const std::string& piece = kPieces[data[at + 3] % kPieces.size()];
    const std::size_t begin = *model.offset(line, start["character"], PositionEncoding::utf16);
    const std::size_t stop = *model.offset(last, end["character"], PositionEncoding::utf16);
    if (begin > stop) {
      continue;
    }
    model.replace(begin, stop, piece);
    const int version = static_cast<int>(at / 4) + 2;
    now += 1000;
    server.receive({body_frame(notification_message(
                       "textDocument/didChange",
                       {{"textDocument", {{"uri", kEdited}, {"version", version}}},
                        {"contentChanges",
                         Json::array({{{"range", {{"start", start}, {"end", end}}}, {"text", piece}}})}}))},
                   now);
    const Json published = last_publication(server.publish_due(now + 1000000));
    LanguageServer whole(ServerOptions{});
    open_document(whole, model.text(), version);
    if (published != last_publication(whole.publish_due(0))) {
      fuzz_failure("an edited document's diagnostics are not those of its whole text", data, size);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  LanguageServer server(ServerOptions{});
  LanguageServer::Time now = 0;
  check_answers(server.receive(
                    {body_frame(request_message(1, "initialize", {{"capabilities", Json::object()}})),
                     body_frame(notification_message("initialized", Json::object())),
                     body_frame(notification_message(
                         "textDocument/didOpen", {{"textDocument",
                                                   {{"uri", "file:///1.txt"},
                                                    {"version", 1},
                                                    {"text", "ADV\nIF (FLAG(3) == 1)\nGOTO 2\nENDIF\n"}}}}))},
                    now),
                data, size);
  FrameReader reader;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(stream.substr(at, piece));
    std::vector<Frame> frames;
    for (std::optional<Frame> frame = reader.next(); frame; frame = reader.next()) {
      frames.push_back(std::move(*frame));
    }
    now += 1000;
    check_answers(server.receive(frames, now), data, size);
    check_answers(server.publish_due(now + 1000000), data, size);
  }
  check_edits(data, size);
  return 0;
}
