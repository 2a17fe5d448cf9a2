#pragma once
// The command table: every spelling of the script language with its number, the selector it sets, its
// encoder and what the encoder's shared shape needs. Lookup and dispatch read this one array.

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/messages.h"
#include "script/script_run.h"

// The number of a command; for a command that writes a record of its own, also the record's opcode.
enum class CommandId : std::uint8_t {};

inline constexpr std::uint8_t opcode(CommandId id) { return static_cast<std::uint8_t>(id); }

struct Command;

// Checks the parameters and appends the command's record; returns its success code or an error code.
using Encoder = MessageCode (*)(std::string_view parameters, ScriptRun& run, const Command& command);

struct Command {
  std::string_view spelling;
  CommandId id{};
  Encoder encode = nullptr;
  std::string_view log_name;  // the name the start line shows (the family's name for a family)
  MessageCode success = 0;
  // The selector this spelling sets, and its value.
  std::uint8_t VariantSelectors::*selector = nullptr;
  std::uint8_t selector_value = 0;
  // For the encoders shared by commands of one shape: the codes they map their results to, and whether
  // the command needs ADV mode.
  MessageCode not_a_number = 0;
  MessageCode no_separator = 0;
  MessageCode zero_divisor = 0;
  bool needs_adv = false;
  // For the encoders that store a number in a field of one or two bytes: the field widths of the first
  // and second parameter (0 for a parameter the command does not take).
  std::uint8_t first_width = 0;
  std::uint8_t second_width = 0;
};

std::span<const Command> command_table();

// The command spelled exactly `name`, after setting the selector its spelling gives; null when none is.
const Command* lookup_command(std::string_view name, VariantSelectors& selectors);
