/*
 * Cuts the incoming bytes into frames, sorts each body into a JSON-RPC message and builds the
 * messages that go back. FrameReader keeps its place between calls: feed only appends, while next
 * drops what is left of an oversized body, finds a header and waits for its body, so a caller
 * repeats next until it gives nothing. Malformed input is reported in Frame::fault or
 * RpcMessage::error_text and not by an exception.
 */
#include "kit/lsp_protocol.h"

#include <algorithm>
#include <charconv>

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Only ASCII letters are folded, whatever the locale, so "content-length" is accepted too.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

struct Header {
  std::optional<std::size_t> length;
  std::string fault;
};

// The header fields, one a line with CR LF between them; only Content-Length matters (Content-Type is
// always UTF-8 JSON).
Header read_header(std::string_view header) {
  Header result;
  while (!header.empty()) {
    const std::size_t end = header.find("\r\n");
    const std::string_view field = header.substr(0, end);
    // The last field has no CR LF behind it, because the caller cuts the header off before its
    // blank line.
    header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 2);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) {
      result.fault = "a header line without a colon";
      return result;
    }
    if (!same_name(trimmed(field.substr(0, colon)), "Content-Length")) {
      continue;
    }
    const std::string_view value = trimmed(field.substr(colon + 1));
    std::size_t length = 0;
    const auto [end_of_number, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // from_chars stops at the first character that is no digit, so its end is compared too: "12x"
    // would otherwise pass as 12. A minus sign or a number too large for size_t is reported in
    // error.
    if (value.empty() || error != std::errc{} || end_of_number != value.data() + value.size()) {
      result.fault = "a Content-Length that is no number";
      return result;
    }
    // A repeated field overwrites the one before it, so the last Content-Length counts.
    result.length = length;
  }
  if (!result.length) {
    result.fault = "a header without Content-Length";
  }
  return result;
}

// nlohmann's parser recurses once per nesting level: a body nested deeper than any message of the
// protocol is refused before it is parsed.
constexpr std::size_t kDeepestNesting = 256;

// Counts how many brackets and braces are open at once, without matching their kinds, which is
// left to the parser. 256 levels pass and the 257th is refused.
bool nested_too_deeply(std::string_view body) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // string and the brackets behind it stay uncounted.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kDeepestNesting) {
        return true;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Only reached above depth 0: a stray closing bracket would otherwise wrap the unsigned
      // count.
      --depth;
    }
  }
  return false;
}

}  // namespace

void FrameReader::feed(std::string_view bytes) {
  // All held bytes have been read, so the buffer is emptied without moving any. The three go back
  // together, as both offsets count from the buffer's start.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
    searched_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Frame> FrameReader::next() {
  // An oversized body is dropped as it arrives: with 100 bytes to skip and 30 held, 70 remain and
  // nothing is returned until more come.
  if (skipping_ > 0) {
    const std::size_t dropped = std::min(skipping_, buffer_.size() - start_);
    start_ += dropped;
    skipping_ -= dropped;
    if (skipping_ > 0) {
      return std::nullopt;
    }
  }
  if (!body_length_) {
    // Only the bytes that came since the last search are searched (with the three before them, which
    // may begin the blank line), so that a header arriving a byte at a time stays linear.
    constexpr std::size_t kBlankLine = 4;
    // After 10 searched bytes the search resumes at 7, which still finds a blank line whose last
    // byte has just arrived. start_ wins when it lies further on, so bytes already read are not
    // searched again.
    const std::size_t from = std::max(start_, searched_ >= kBlankLine - 1 ? searched_ - (kBlankLine - 1) : 0);
    const std::size_t end = buffer_.find("\r\n\r\n", from);
    if (end == std::string::npos) {
      searched_ = buffer_.size();
      if (buffer_.size() - start_ > kLongestHeader) {
        // A header that never ends: its bytes are dropped, and the next header is looked for in what
        // comes after them.
        start_ = buffer_.size();
        return Frame{{}, "a header longer than the server reads"};
      }
      return std::nullopt;
    }
    const Header header = read_header(std::string_view(buffer_).substr(start_, end - start_));
    // The header is passed before it is judged, so after a fault the next call goes on behind it.
    start_ = end + 4;
    if (!header.fault.empty()) {
      return Frame{{}, header.fault};
    }
    if (*header.length > kLargestBody) {
      skipping_ = *header.length;
      return Frame{{}, "a body larger than the server reads"};
    }
    body_length_ = header.length;
  }
  // body_length_ stays set, so the next call comes straight back here without looking for a
  // header.
  if (buffer_.size() - start_ < *body_length_) {
    return std::nullopt;
  }
  Frame frame{buffer_.substr(start_, *body_length_), {}};
  start_ += *body_length_;
  body_length_.reset();
  // Read bytes are cut off only beyond 1 MiB and once they fill more than half of the buffer, so
  // each cut moves fewer bytes than it drops.
  if (start_ > (std::size_t{1} << 20) && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
    searched_ = 0;
  }
  return frame;
}

std::string frame_message(const Json& message) {
  // Invalid UTF-8 is replaced in the output, where the default handler would throw. Content-Length
  // counts bytes, so the size is that of the dumped string.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

RpcMessage read_message(std::string_view body) {
  RpcMessage message;
  Json json = nested_too_deeply(body) ? Json(Json::value_t::discarded) : Json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    message.error_code = rpc_error::kParseError;
    message.error_text = "the body is not JSON";
    return message;
  }
  // Stands for all the early returns below; kind also stays invalid until a message has passed its
  // checks.
  message.error_code = rpc_error::kInvalidRequest;
  if (!json.is_object()) {
    message.error_text = "a message is a JSON object";
    return message;
  }
  const auto id = json.find("id");
  const bool has_id = id != json.end();
  // A null id is taken only without a method, as in a response to a request whose id could not be
  // read. The id is stored before the other checks so that their error replies can carry it.
  if (has_id && (id->is_string() || id->is_number_integer() || (id->is_null() && !json.contains("method")))) {
    message.id = *id;
  } else if (has_id) {
    message.error_text = "an id is a number or a string";
    return message;
  }
  const auto version = json.find("jsonrpc");
  if (version == json.end() || *version != "2.0") {
    message.error_text = "jsonrpc must be \"2.0\"";
    return message;
  }
  const auto method = json.find("method");
  if (method == json.end()) {
    const auto result = json.find("result");
    const auto error = json.find("error");
    // The two tests are equal when both members are there or both are missing; a response has
    // exactly one of them.
    if (!has_id || (result == json.end()) == (error == json.end())) {
      message.error_text = "neither a request, a notification nor a response";
      return message;
    }
    message.kind = RpcKind::response;
    message.error_code = 0;
    message.result = result != json.end() ? *result : *error;
    return message;
  }
  if (!method->is_string()) {
    message.error_text = "a method is a string";
    return message;
  }
  const auto params = json.find("params");
  // A null stands for no parameters, as some clients send it.
  if (params != json.end() && !params->is_object() && !params->is_array() && !params->is_null()) {
    message.error_text = "params are an object or an array";
    return message;
  }
  message.kind = has_id ? RpcKind::request : RpcKind::notification;
  message.method = method->get<std::string>();
  message.params = params != json.end() ? *params : Json();
  message.error_code = 0;
  return message;
}

Json response_message(const Json& id, const Json& result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

Json error_message(const Json& id, int code, std::string_view text) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}};
}

Json notification_message(std::string_view method, const Json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

Json request_message(const Json& id, std::string_view method, const Json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
