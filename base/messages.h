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

// The codes the tool's steps hand to report_code: every code a step or a reader names is named here.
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
inline constexpr MessageCode msg_no_opening_quote = 118;
inline constexpr MessageCode msg_no_closing_quote = 119;
inline constexpr MessageCode msg_line_too_long = 120;
inline constexpr MessageCode msg_too_many_lines = 121;
inline constexpr MessageCode select_no_opening_quote = 123;
inline constexpr MessageCode select_unpaired_quotes = 124;
inline constexpr MessageCode select_too_many_answers = 125;
inline constexpr MessageCode select_no_answer = 126;
inline constexpr MessageCode select_no_comma = 127;
inline constexpr MessageCode select_id_not_a_number = 128;
inline constexpr MessageCode select_text_too_long = 129;
inline constexpr MessageCode wait_not_a_number = 132;
inline constexpr MessageCode wait_below_1 = 133;
inline constexpr MessageCode wait_above_255 = 134;
inline constexpr MessageCode adv_mode_needed = 152;
inline constexpr MessageCode money_not_a_number = 162;
inline constexpr MessageCode money_out_of_range = 163;
inline constexpr MessageCode item_not_a_number = 164;
inline constexpr MessageCode item_no_separator = 165;
inline constexpr MessageCode item_first_above_65535 = 166;
inline constexpr MessageCode item_third_out_of_range = 167;
inline constexpr MessageCode item_too_few_parameters = 168;
inline constexpr MessageCode objset_not_a_number = 175;
inline constexpr MessageCode party_not_a_number = 182;
inline constexpr MessageCode shake_not_a_number = 186;
inline constexpr MessageCode flash_not_a_number = 191;
inline constexpr MessageCode flash_ratio = 192;
inline constexpr MessageCode fade_not_a_number = 194;
inline constexpr MessageCode fade_first_above_1 = 195;
inline constexpr MessageCode mosaic_not_a_number = 197;
inline constexpr MessageCode condition_not_enclosed = 200;
inline constexpr MessageCode condition_unbalanced_parentheses = 201;
inline constexpr MessageCode condition_unknown_operand = 202;
inline constexpr MessageCode unbalanced_if = 209;
inline constexpr MessageCode delivery_select_no_separator = 210;
inline constexpr MessageCode delivery_select_not_a_number = 211;
inline constexpr MessageCode delivery_item_sub_not_a_number = 213;
inline constexpr MessageCode delivery_item_sub_no_select = 214;
inline constexpr MessageCode chscale_not_a_number = 225;
inline constexpr MessageCode msgn_no_comma = 233;
inline constexpr MessageCode msgn_no_text = 234;
inline constexpr MessageCode above_255 = 237;
inline constexpr MessageCode above_65535 = 238;
inline constexpr MessageCode unknown_command = 239;
// Tables that do not fit the area filter file. These codes have no message of their own: the line
// logged before them names the script ID and the limit.
inline constexpr MessageCode trigger_type_out_of_range = 290;
inline constexpr MessageCode too_many_filter_rows = 291;
inline constexpr MessageCode too_many_script_rows = 292;
inline constexpr MessageCode on_hold = 300;
inline constexpr MessageCode after_goto = 310;
}  // namespace code
