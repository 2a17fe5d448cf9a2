// The base protocol alone: frames cut from a stream in pieces of any size, and bodies sorted into
// requests, notifications, responses and the errors they get.

#include "kit/lsp_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Feeds byte streams to a FrameReader and bodies to read_message, and compares the results with
// tables of cases. On the frame side, bytes go in through feed and next is called until it gives
// nothing, since one piece may complete several frames or none. A frame with a non-empty fault
// counts as a fault, any other as its body; both go into one list, so their order is checked too.
// On the message side each body stands alone, and its kind, error code and id are compared.
struct FrameCase {
  std::string name;
  std::string stream;
  std::vector<std::string> expected;  // bodies, or "!" and the fault
};

// The reader is drained after each piece, so a frame must come out whole however its bytes were
// split. `piece` must be above 0, or the loop never advances; substr shortens the last piece to
// what is left.
std::vector<std::string> frames_of(const std::string& stream, std::size_t piece) {
  FrameReader reader;
  std::vector<std::string> got;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(std::string_view(stream).substr(at, piece));
    for (std::optional<Frame> frame = reader.next(); frame; frame = reader.next()) {
      // The "!" keeps a fault apart from a body with the same text; an empty body without a fault
      // is still recorded, as "".
      got.push_back(frame->fault.empty() ? frame->body : "!" + frame->fault);
    }
  }
  return got;
}

TEST(LspFrames, AreCutFromTheStreamInAnyPieces) {
  // One above the limit is the smallest length refused. No body follows, so the fault has to come
  // from the header alone.
  const std::string oversized = "Content-Length: " + std::to_string(kLargestBody + 1) + "\r\n\r\n";
  const std::vector<FrameCase> cases = {
      {"two frames", "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
      {"any case, with Content-Type",
       "content-length:  4 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nnull",
       {"null"}},
      {"a body of bytes, not characters", "Content-Length: 4\r\n\r\n\"\xC3\xA9\"", {"\"\xC3\xA9\""}},
      {"no Content-Length, then a good frame",
       "Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\n{}",
       {"!a header without Content-Length", "{}"}},
      {"a length that is no number", "Content-Length: 1x\r\n\r\n", {"!a Content-Length that is no number"}},
      {"a line without a colon", "Content-Length 2\r\n\r\n", {"!a header line without a colon"}},
      {"an oversized body", oversized, {"!a body larger than the server reads"}},
      {"an empty body", "Content-Length: 0\r\n\r\n", {""}},
      {"a body not yet complete", "Content-Length: 5\r\n\r\n{}", {}},
  };
  for (const FrameCase& c : cases) {
    // Pieces of 1 split every CR LF and the two-byte character; size + 1 hands over the whole
    // stream in one feed.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.stream.size() + 1}) {
      EXPECT_EQ(frames_of(c.stream, piece), c.expected) << c.name << ", pieces of " << piece;
    }
  }
}

// A header that never ends is not held without bound: at kLongestHeader bytes it is still waited for,
// one byte more is dropped as one fault, whatever the pieces it came in, and the frames after it are read.
TEST(LspFrames, AHeaderThatNeverEndsIsDroppedAsOneFault) {
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, kLongestHeader}) {
    FrameReader reader;
    std::vector<std::string> got;
    const auto take = [&] {
      for (std::optional<Frame> frame = reader.next(); frame; frame = reader.next()) {
        got.push_back(frame->fault.empty() ? frame->body : frame->fault);
      }
    };
    for (std::size_t fed = 0; fed < kLongestHeader; fed += piece) {
      // The min trims the last piece so that exactly kLongestHeader bytes are fed, even where the
      // piece size does not divide it.
      reader.feed(std::string(std::min(piece, kLongestHeader - fed), 'x'));
      take();
    }
    EXPECT_EQ(got, std::vector<std::string>{}) << piece;
    reader.feed("x");
    take();
    reader.feed("yyy");
    take();
    // What follows the dropped bytes is read as a new header: "yyy" up to the blank line has no
    // colon, which is the second fault, and then {} is read as a good frame.
    reader.feed("\r\n\r\nContent-Length: 2\r\n\r\n{}");
    take();
    EXPECT_EQ(got, (std::vector<std::string>{"a header longer than the server reads",
                                             "a header line without a colon", "{}"}))
        << piece;
    // Nothing of the dropped header may stay in the buffer.
    EXPECT_EQ(reader.pending(), 0U);
  }
}

TEST(LspFrames, AnAnswerIsFramedWithItsLengthInBytes) {
  // The answer has 37 characters but 38 bytes, as the é takes two in UTF-8; a count of characters
  // would give the wrong length.
  EXPECT_EQ(frame_message(response_message(1, "\xC3\xA9")),
            "Content-Length: 38\r\n\r\n{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":\"\xC3\xA9\"}");
}

TEST(LspMessages, AreSortedByTheirMembers) {
  struct Case {
    std::string body;
    RpcKind kind;
    int error_code;
    Json id;
  };
  // A body that cannot be parsed, nested 300 deep or not UTF-8 included, gets a parse error with
  // id null. One that parses but is no valid message gets an invalid request that keeps a usable
  // id, as 2 with a numeric method; 1.5 is not usable and becomes null.
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})", RpcKind::request, 0, 1},
      {R"({"jsonrpc":"2.0","id":"a","method":"m","params":[1]})", RpcKind::request, 0, "a"},
      {R"({"jsonrpc":"2.0","method":"exit"})", RpcKind::notification, 0, nullptr},
      {R"({"jsonrpc":"2.0","id":4,"result":null})", RpcKind::response, 0, 4},
      {R"({"jsonrpc":"2.0","id":null,"error":{"code":1}})", RpcKind::response, 0, nullptr},
      {R"({"jsonrpc":"2.0","id":1,"method":)", RpcKind::invalid, rpc_error::kParseError, nullptr},
      {"\"\xFF\"", RpcKind::invalid, rpc_error::kParseError, nullptr},
      {std::string(300, '[') + std::string(300, ']'), RpcKind::invalid, rpc_error::kParseError, nullptr},
      {R"([{"jsonrpc":"2.0","method":"exit"}])", RpcKind::invalid, rpc_error::kInvalidRequest, nullptr},
      {R"({"id":1,"method":"m"})", RpcKind::invalid, rpc_error::kInvalidRequest, 1},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", RpcKind::invalid, rpc_error::kInvalidRequest, nullptr},
      {R"({"jsonrpc":"2.0","id":2,"method":3})", RpcKind::invalid, rpc_error::kInvalidRequest, 2},
      {R"({"jsonrpc":"2.0","id":2,"method":"m","params":7})", RpcKind::invalid, rpc_error::kInvalidRequest,
       2},
      {R"({"jsonrpc":"2.0","id":2,"result":1,"error":{}})", RpcKind::invalid, rpc_error::kInvalidRequest, 2},
  };
  for (const Case& c : cases) {
    const RpcMessage message = read_message(c.body);
    EXPECT_EQ(message.kind, c.kind) << c.body;
    EXPECT_EQ(message.error_code, c.error_code) << c.body;
    EXPECT_EQ(message.id, c.id) << c.body;
  }
}

}  // namespace
