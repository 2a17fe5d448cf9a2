// The language server's message reader: the input is a byte stream of frames, given to the reader in
// pieces whose sizes the first byte chooses, and every frame is handed to a server that has been
// initialized and holds one document open, so that the fuzzed messages reach the lifecycle, the
// documents and the features with any parameters. Nothing may crash, and every answer must be framed
// again and read back as the message it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "kit/lsp_protocol.h"
#include "kit/lsp_server.h"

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
  return 0;
}
