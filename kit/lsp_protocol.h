#pragma once
// The base protocol of the language server: messages framed by a Content-Length header, each a JSON-RPC
// 2.0 request, notification or response. Nothing here knows the language; the server reads frames with
// FrameReader, sorts each body with read_message and writes what it answers with frame_message.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::json;

// The error codes of JSON-RPC and of the language server protocol.
namespace rpc_error {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;
inline constexpr int kRequestCancelled = -32800;
}  // namespace rpc_error

// A body larger than this is skipped unread and answered with a parse error.
inline constexpr std::size_t kLargestBody = std::size_t{64} << 20;

// A header of more bytes than this without its blank line is dropped as a fault: a header has a field or
// two of a few dozen bytes.
inline constexpr std::size_t kLongestHeader = std::size_t{64} << 10;

// One frame taken from the stream: its body, or what was wrong with its header.
struct Frame {
  std::string body;
  std::string fault;  // empty for a good frame; the body is then what the header announced
};

// Cuts a byte stream into frames. Bytes arrive in pieces of any size; a header that cannot be read is
// given back as a fault and the reader goes on at the next header, so that one bad frame costs only
// itself.
class FrameReader {
 public:
  void feed(std::string_view bytes);
  // The next complete frame, or nothing until more bytes come.
  std::optional<Frame> next();
  // Bytes held that do not make a frame yet.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;                   // where the unread bytes begin
  std::size_t searched_ = 0;                // the bytes before this hold no blank line after start_
  std::size_t skipping_ = 0;                // bytes of an oversized body still to drop
  std::optional<std::size_t> body_length_;  // the header has been read; its body is awaited
};

// A body with its Content-Length header.
std::string frame_message(const Json& message);

enum class RpcKind : std::uint8_t { request, notification, response, invalid };

// A body sorted by its members. An invalid one carries the error to answer with (and the id, when one
// could be read).
struct RpcMessage {
  RpcKind kind = RpcKind::invalid;
  Json id;  // null when there is none
  std::string method;
  Json params;  // null when absent
  Json result;  // a response's result or error member, as sent
  int error_code = 0;
  std::string error_text;
};

RpcMessage read_message(std::string_view body);

Json response_message(const Json& id, const Json& result);
Json error_message(const Json& id, int code, std::string_view text);
Json notification_message(std::string_view method, const Json& params);
Json request_message(const Json& id, std::string_view method, const Json& params);
