#pragma once
// The fixed table that turns a MessageCode into its Japanese message, and its English counterpart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using MessageCode = std::uint16_t;

// Codes below this are status codes (the run goes on); from it on they stop the run.
inline constexpr MessageCode kFirstErrorCode = 100;

enum class MessageKind : std::uint8_t {
  fallback,  // logs the default message
  own,       // logs its own text
  silent,    // logs nothing: its producer has logged its own lines
};

struct Message {
  MessageKind kind = MessageKind::fallback;
  std::string_view text;
};

// The message of a code without one of its own (messages.cpp).
extern const std::string_view kDefaultMessage;

// One entry per code from 0 to 310; a gap holds the default message, marked as falling back to it.
inline constexpr std::size_t kMessageTableSize = 311;
extern const std::array<Message, kMessageTableSize> kMessageTable;

// The entry for any code: codes past the end of the table and gaps give the default message.
inline Message lookup_message(MessageCode code) {
  if (code >= kMessageTableSize) {
    return Message{MessageKind::fallback, kDefaultMessage};
  }
  return kMessageTable[code];
}

// The English texts the companion shows instead, indexed like kMessageTable. Besides every code with a
// Japanese text, the codes a check can stop on that log none or the default text have one. A gap, and
// every code past the end, gives the English default message.
inline constexpr std::string_view kEnglishDefaultMessage =
    "No message is set for this code. Does the program need fixing?";
extern const std::array<std::string_view, kMessageTableSize> kEnglishMessageTable;

inline std::string_view english_message(MessageCode code) {
  return code < kMessageTableSize ? kEnglishMessageTable[code] : kEnglishDefaultMessage;
}

// Codes the tool's steps hand to report_code, named where several places use them.
namespace code {
inline constexpr MessageCode filter_kind = 0;
inline constexpr MessageCode script_kind = 1;
inline constexpr MessageCode extraction_done = 2;
inline constexpr MessageCode normalised = 9;
inline constexpr MessageCode msgchg_done = 74;
inline constexpr MessageCode log_written = 90;
inline constexpr MessageCode no_log_name = 91;
inline constexpr MessageCode no_argument = 100;
inline constexpr MessageCode cannot_open = 102;
inline constexpr MessageCode cannot_write = 104;
inline constexpr MessageCode decreasing_trigger = 106;
inline constexpr MessageCode no_script_id = 107;
inline constexpr MessageCode missing_filter_values = 108;
inline constexpr MessageCode output_size_mismatch = 109;
inline constexpr MessageCode full_width_space = 115;
inline constexpr MessageCode hash_in_text = 116;
inline constexpr MessageCode undefined_hash_code = 117;
inline constexpr MessageCode adv_mode_needed = 152;
inline constexpr MessageCode unbalanced_if = 209;
inline constexpr MessageCode above_255 = 237;
inline constexpr MessageCode above_65535 = 238;
inline constexpr MessageCode unknown_command = 239;
inline constexpr MessageCode on_hold = 300;
inline constexpr MessageCode after_goto = 310;
}  // namespace code
