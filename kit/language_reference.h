#pragma once
// The language reference, docs/language.md, written from the command table: every spelling with what it
// does, its parameters, what the compiler accepts for each and what it does outside that, whether it
// needs ADV, and its record's layout; then the tables and their area filter files.

#include <string>

std::string language_reference();

struct Command;

// The reference of one command's family, as the language reference has it (Markdown): its spellings,
// what it does, its form, its parameters and what is accepted for each, and its record.
std::string command_reference(const Command& command);
