#pragma once
// The canonical form of a script, as the formatting request of the language server gives it: one
// command per line with its name as the table spells it, ", " between parameters, the commands of an IF
// block indented by one tab a level, every line keeping its own line end (CR LF or LF, as the document
// holds it). Comments stay, each at its line's
// indent. What the compiler reads stays as it was: a line that lies inside an open quoted string, a line
// the normalisation refuses and a line that leaves a quoted string open are kept byte for byte, a last
// line without a line end keeps going without one (the compiler never reads it), and a text that holds
// a byte 0x1A is given back unchanged.

#include <string>
#include <string_view>

// The canonical form of the CP932 script text.
std::string canonical_script(std::string_view cp932);
