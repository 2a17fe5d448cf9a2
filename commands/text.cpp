// The text and choice commands that carry quoted text: MSG, MSGN and SELECT.

#include <algorithm>
#include <array>
#include <cstdint>

#include "commands/bindings.h"
#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

constexpr std::size_t kFewestAnswers = 1;
constexpr std::size_t kMaxAnswers = 12;
constexpr std::size_t kMaxSelectText = kChoiceBudget.bytes;

// MSG and SELECT log their parameters as they stand on the line.
void log_parameters(ScriptRun& run, std::string_view parameters) {
  log_line(run.diag, LastingText{"  パラメータ"});
  log_line(run.diag, LastingText{"\t"}, current_line(parameters));
}

// Text field: +0 u8 length + 1  +1 the text's bytes  +1+length u8 0
std::int32_t text_field_size(std::string_view text) { return static_cast<std::int32_t>(text.size()) + 2; }

void put_text_field(ScriptImage& image, std::string_view text) {
  put_u8(image, static_cast<std::uint8_t>(text.size() + 1));
  for (char c : text) {
    put_u8(image, static_cast<std::uint8_t>(c));
  }
  put_u8(image, 0);
}

// Records a refusal of check_message_lines at the byte `at` of the message: too many lines at the "/"
// that begins the fourth, or a line too long from its first byte.
[[gnu::cold]] MessageCode refuse_message_lines(std::string_view message, MessageCode code, int line,
                                               std::size_t at, Failure& failure) {
  if (code == code::msg_too_many_lines) {
    const auto lines = static_cast<std::int32_t>(std::count(message.begin(), message.end(), '/') + 1);
    failure = Failure(code, 0, at, {lines, kMessageBudget.lines}, FailureNumbers::line_count);
    return code;
  }
  const std::size_t slash = message.rfind('/', at);
  const std::size_t line_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t line_end = std::min(message.find('/', at), message.size());
  failure = Failure(code, 0, line_start,
                    {line, static_cast<std::int32_t>(line_end - line_start), kMessageBudget.line_bytes},
                    FailureNumbers::line_length);
  return code;
}

// A message holds at most three lines separated by "/", each at most 35 bytes. A refusal records where
// in the message the line it refuses begins (the fourth line's "/" for too many), and its numbers.
MessageCode check_message_lines(std::string_view message, Failure& failure) {
  int line = 1;
  int bytes = 0;
  for (const char& c : message) {
    if (c == '/') {
      bytes = 0;
      if (++line > kMessageBudget.lines) {
        return refuse_message_lines(message, code::msg_too_many_lines, line,
                                    static_cast<std::size_t>(&c - message.data()), failure);
      }
    } else if (++bytes > kMessageBudget.line_bytes) {
      return refuse_message_lines(message, code::msg_line_too_long, line,
                                  static_cast<std::size_t>(&c - message.data()), failure);
    }
  }
  return 0;
}

// The row of another spelling (one without a selector), for MSGN, which runs NAME and MSG on its parts.
const Command& command_named(std::string_view spelling) { return *find_command(spelling); }

// A text of SELECT longer than its field holds, beginning at `at`.
MessageCode refuse_long_text(ScriptRun& run, std::string_view parameters, std::uint8_t parameter,
                             std::size_t at, std::size_t size) {
  return refuse(run, parameters, code::select_text_too_long, parameter, at,
                {static_cast<std::int32_t>(size), static_cast<std::int32_t>(kMaxSelectText)},
                FailureNumbers::text_length);
}

struct Answer {
  std::string_view text;
  std::uint16_t script_id = 0;
};

}  // namespace

// MSG "line/line/line"  ->  +0 u8 1  +1 u8 length + 1  +2 the text  +2+length u8 0
MessageCode encode_msg(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  log_parameters(run, parameters);
  if (first_byte(parameters) != '"') {
    return refuse(run, parameters, code::msg_no_opening_quote, 0, 0);
  }
  const std::size_t closing = find_on_line(parameters, '"', 1);
  if (closing == kNotOnLine) {
    return refuse(run, parameters, code::msg_no_closing_quote, 0, 0);  // at the quote that opens the text
  }
  const std::string_view message = parameters.substr(1, closing - 1);
  if (const MessageCode refused = check_message_lines(message, run.failure); refused != 0) {
    run.failure_text = message.data();
    return refused;
  }
  begin_record(run.image, 1 + text_field_size(message));
  put_u8(run.image, opcode(command.id));
  put_text_field(run.image, message);
  end_record(run.image);
  return command.success;
}

// MSGN name, "text"  ->  the NAME record (+0 u8 2  +1 u8 name), then the MSG record of the text
MessageCode encode_msgn(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  log_line(run.diag, "  NAMEとMSGに分解");
  const Command& name = command_named("NAME");
  const std::int32_t before = run.image.image_length;
  MessageCode code = encoder_of(name)(parameters, run, name);
  if (code == name.success) {
    const std::size_t comma = find_on_line(parameters, ',');
    const std::size_t quote = comma == kNotOnLine ? kNotOnLine : find_on_line(parameters, '"', comma + 1);
    const Command& msg = command_named("MSG");
    code = comma == kNotOnLine ? refuse_missing(run, parameters, code::msgn_no_comma, 1)
           : quote == kNotOnLine
               ? refuse(run, parameters, code::msgn_no_text, 1, skip_blanks(parameters, comma + 1))
               : encoder_of(msg)(parameters.substr(quote), run, msg);
    if (quote != kNotOnLine && code != msg.success) {
      run.failure.parameter = 1;  // MSG's text is MSGN's second parameter
    }
    code = code == msg.success ? command.success : code;
  }
  if (code != command.success) {
    // Like every encoder, an MSGN that fails leaves the image as it found it: without its NAME record.
    rollback_image(run.image, before);
  }
  return code;
}

// SELECT "question", "answer", id, "answer", id ...  (1 to 12 answers)
//   ->  +0 u8 3  +1 question text field  then u8 answer count
//       then per answer: its text field, u16 script id
// A text field is u8 length + 1, the text, u8 0; question and answers hold at most 254 bytes.
MessageCode encode_select(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  log_parameters(run, parameters);
  if (first_byte(parameters) != '"') {
    return refuse(run, parameters, code::select_no_opening_quote, 0, 0);
  }
  const std::string_view line = current_line(parameters);
  const std::size_t quotes = static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
  if (quotes % 2 != 0) {
    return refuse(run, parameters, code::select_unpaired_quotes, Failure::kNoParameter, line.rfind('"'));
  }
  const std::size_t answer_count = quotes / 2 - 1;
  if (answer_count > kMaxAnswers || answer_count < kFewestAnswers) {
    const bool none = answer_count < kFewestAnswers;
    return refuse(run, parameters, none ? code::select_no_answer : code::select_too_many_answers, 1,
                  none ? said_end(parameters) : 0,
                  {static_cast<std::int32_t>(answer_count), static_cast<std::int32_t>(kFewestAnswers),
                   static_cast<std::int32_t>(kMaxAnswers)},
                  FailureNumbers::answer_count);
  }
  std::size_t cursor = find_on_line(line, '"', 1);
  const std::string_view question = line.substr(1, cursor - 1);
  if (question.size() > kMaxSelectText) {
    return refuse_long_text(run, parameters, 0, 1, question.size());
  }
  std::array<Answer, kMaxAnswers> answers;
  std::int32_t size = 2 + text_field_size(question);
  for (std::size_t i = 0; i < answer_count; ++i) {
    const std::size_t comma = find_on_line(line, ',', cursor);
    if (comma == kNotOnLine) {
      return refuse_missing(run, parameters, code::select_no_comma, static_cast<std::uint8_t>(1 + 2 * i));
    }
    // Quoted text where no answer belongs can leave the count above the answers the line holds.
    const std::size_t opening = find_on_line(line, '"', comma + 1);
    const std::size_t closing = opening == kNotOnLine ? kNotOnLine : find_on_line(line, '"', opening + 1);
    const auto answer = static_cast<std::uint8_t>(1 + 2 * i);
    if (closing == kNotOnLine) {
      return refuse(run, parameters, code::select_unpaired_quotes, answer,
                    opening == kNotOnLine ? comma : opening);
    }
    answers[i].text = line.substr(opening + 1, closing - opening - 1);
    if (answers[i].text.size() > kMaxSelectText) {
      return refuse_long_text(run, parameters, answer, opening + 1, answers[i].text.size());
    }
    const std::size_t id_comma = find_on_line(line, ',', closing + 1);
    if (id_comma == kNotOnLine) {
      return refuse_missing(run, parameters, code::select_no_comma, answer + 1);
    }
    const std::size_t id = skip_blanks(line, id_comma + 1);
    if (!is_digit(first_byte(line.substr(id)))) {
      return refuse(run, parameters, code::select_id_not_a_number, answer + 1, id);
    }
    answers[i].script_id = low16(decimal_value(line.substr(id)));
    cursor = id + 1;
    size += text_field_size(answers[i].text) + 2;
  }
  begin_record(run.image, size);
  put_u8(run.image, opcode(command.id));
  put_text_field(run.image, question);
  put_u8(run.image, static_cast<std::uint8_t>(answer_count));
  for (std::size_t i = 0; i < answer_count; ++i) {
    put_text_field(run.image, answers[i].text);
    put_u16le(run.image, answers[i].script_id);
  }
  end_record(run.image);
  return command.success;
}
