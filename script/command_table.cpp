/*
 * Holds the table of script commands, one row per spelling, with the command's number, encoder and
 * message codes and a pointer to a layout that describes its parameters and the bytes of its
 * record. Small builder functions make the layouts, the rows then point at them, and a series of
 * static assertions stops the build when rows or layouts contradict each other. From the table two
 * indexes are computed at compile time, one by the first byte of a record and one by spelling,
 * both holding pointers into the table. Everything here is constant, so it can be read from
 * anywhere without any set-up.
 */
#include "script/command_table.h"

#include <array>

#include "commands/encoders.h"

namespace {

// Field builders for the layouts below.
constexpr FieldLayout selector_field(std::string_view name) {
  // The field carries no value of its own, since the byte comes from the selector_value of the
  // row. That is how CHTOPL, CHTOPR and CHTOPC can share one layout and still differ in their
  // records (0, 1 and 2).
  return {.name = name, .source = FieldSource::selector};
}
constexpr FieldLayout constant_field(std::string_view name, std::int32_t value) {
  // For a byte that is the same in every record of the layout and that no parameter feeds, such as
  // the 1 behind ADV or the opcodes inside a BG2 record.
  return {.name = name, .source = FieldSource::constant, .value = value};
}
constexpr FieldLayout derived_field(std::string_view name, std::uint8_t width = 1) {
  // For a field that is neither one parameter's number nor a fixed value, such as the operand kind
  // of a flag command or the first byte of a fade. The layout gives only its width and a
  // description; how the value comes about depends on the record's shape. fields_fit checks no
  // parameter index for it.
  return {.name = name, .source = FieldSource::derived, .width = width};
}
// A parameter cut to the field's width.
constexpr FieldLayout low_bits(std::uint8_t parameter, std::string_view name, std::uint8_t width) {
  // Nothing is refused for its size here: with width 1 the number 300 is stored as 44 (300 - 256),
  // and with width 2 the number 65537 is stored as 1. No range is given, so fields_fit tests only
  // the width and the parameter index of such a field.
  return {.name = name, .width = width, .parameter = parameter};
}
// A parameter refused outside [min, max]; `below` 0 where only the digit test keeps it from going below.
constexpr FieldLayout checked(std::uint8_t parameter, std::string_view name, std::uint8_t width,
                              std::int32_t min, std::int32_t max, MessageCode below, MessageCode above,
                              bool is_signed = false) {
  // `below` and `above` are the message codes for the two ends of the range. WAIT, for example,
  // has the range 1 to 255 with 133 and 134, so 0 gives 133 and 256 gives 134. Where one code
  // serves both ends, as 163 does for MONEY, it is passed twice.
  return {.name = name,
          .width = width,
          .is_signed = is_signed,
          .parameter = parameter,
          .conversion = Conversion::checked,
          .min = min,
          .max = max,
          .below = below,
          .above = above};
}
// The commonest field: a number from 0 to 255, refused above with 237.
constexpr FieldLayout byte_value(std::uint8_t parameter, std::string_view name) {
  return checked(parameter, name, 1, 0, 255, 0, code::above_255);
}

// For commands whose record is the opcode alone. A command that takes no parameters but still
// writes a byte behind its opcode, such as ADV or CHTOPL, needs a layout with fields instead.
constexpr RecordLayout bare(std::string_view synopsis) { return {.synopsis = synopsis}; }
// The layout of the commands that use encode_byte_shape: BGM 12 becomes the two bytes 32 and 12. A
// new command of this kind takes this layout, that encoder and a not_a_number code of its own in
// its row, because the layout holds only the code for a number above 255.
constexpr RecordLayout one_byte(std::string_view synopsis, std::string_view name, std::string_view meaning) {
  return {.synopsis = synopsis,
          .parameters = {{{name, meaning}}},
          .parameter_count = 1,
          .fields = {{byte_value(0, name)}},
          .field_count = 1};
}

// Text and choice commands.
constexpr RecordLayout kNone = bare("does nothing: the empty command");
// No fields are listed because the record's length depends on the text, so a reader has to go by
// the shape. MSG "ABCD" becomes 1, 5, the four text bytes and 0: seven bytes, with the 5 counting
// the closing 0.
constexpr RecordLayout kMsg{
    .shape = RecordShape::message,
    .synopsis = "shows a message of up to three lines",
    .parameters = {{{"\"text\"", "the message in double quotes; \"/\" separates its lines"}}},
    .parameter_count = 1,
    .notes =
        "+1 u8 length + 1, +2 the text's bytes as written between the quotes, then u8 0. At most 3 "
        "lines (121 for a fourth), each at most 35 bytes, that is 17 double-byte characters (120)."};
constexpr RecordLayout kName = one_byte("names who speaks the next message", "name", "the name's number");
// Like a message, this record has no fixed fields and is read by its shape. SELECT "q", "a", 13,
// "b", 14 takes 15 bytes: the opcode, 3 for the question, 1 for the number of answers, and 3 + 2
// for each of the two answers. The limit of 254 bytes follows from the length byte, which holds
// the length plus 1. The form is spelled out because the parameter list names the repeating pair
// only once.
constexpr RecordLayout kSelect{
    .shape = RecordShape::choice,
    .synopsis = "asks a question with 1 to 12 answers, each running a script when chosen",
    .parameters = {{{"\"question\"", "the question in double quotes"},
                    {"\"answer\"", "an answer in double quotes (1 to 12 answers: 126 without, 125 above)"},
                    {"script", "the script the answer runs, a number kept as its low 16 bits"}}},
    .parameter_count = 3,
    .notes =
        "+1 the question as a text field (u8 length + 1, the bytes, u8 0), then u8 the number of "
        "answers, then for each answer its text field and its script ID, u16. Each text holds at "
        "most 254 bytes (129). The answer and its script repeat: SELECT \"q\", \"a\", 13, \"b\", 14.",
    .form = "SELECT \"question\", \"answer\", script, ..."};
constexpr RecordLayout kMsgchg = one_byte("changes the message window", "value", "the change's number");
constexpr RecordLayout kTxtdelete = bare("deletes the text on the screen");
// The single field describes the NAME half; the message behind it varies in length and follows
// from the shape. MSGN 7, "AB" becomes 2, 7 and then 1, 3, the two text bytes and 0. The command's
// own number, 101, does not appear in the image, which is why opens_own_record leaves this shape
// out.
constexpr RecordLayout kMsgn{
    .shape = RecordShape::name_and_message,
    .synopsis = "names who speaks and shows the message, in one line",
    .parameters = {{{"name", "the name's number"}, {"\"text\"", "the message, as for MSG"}}},
    .parameter_count = 2,
    .fields = {{byte_value(0, "name")}},
    .field_count = 1,
    .notes =
        "Writes a NAME record (2, the name) and then a MSG record; the decompiler writes every NAME "
        "directly followed by a MSG as one MSGN."};
constexpr RecordLayout kSubtitle = bare("shows the subtitle");
constexpr RecordLayout kSubdispon = bare("switches the subtitle display on");
constexpr RecordLayout kSubdispoff = bare("switches the subtitle display off");

// Flow, wait and flag commands.
constexpr RecordLayout kGoto{.synopsis = "runs the given script next; it must be the script's last command",
                             .parameters = {{{"script", "the script's ID"}}},
                             .parameter_count = 1,
                             .fields = {{checked(0, "script", 2, 0, 65535, 0, code::above_65535)}},
                             .field_count = 1,
                             .notes = "Every command after a GOTO is refused with 310."};
// Not a byte_value field, because 0 is refused too: the stored byte lies between 1 and 255. Both
// range codes stand here in the layout, and the row of WAIT carries none.
constexpr RecordLayout kWait{.synopsis = "pauses for the given time",
                             .parameters = {{{"time", "the length of the pause"}}},
                             .parameter_count = 1,
                             .fields = {{checked(0, "time", 1, 1, 255, 133, 134)}},
                             .field_count = 1};
// Unlike WAIT, this accepts 0, since a byte_value field starts its range there.
constexpr RecordLayout kKeywait = one_byte("pauses until a key is pressed", "value", "the pause's number");
// The middle field is needed because a number and a flag reference can hold the same value:
// FLAGSET 5, 7 and FLAGSET 5, FLAG7 both store 5 and 7 and differ only in the kind, 0 or 1. The
// record is 6 bytes long: the opcode, two for the flag, one for the kind and two for the operand.
// The six flag commands share these fields and differ only in their texts, so a change here
// changes the layout of all six.
constexpr RecordLayout flag_layout(std::string_view synopsis, std::string_view notes) {
  return {.shape = RecordShape::flag_arithmetic,
          .synopsis = synopsis,
          .parameters = {{{"flag", "the flag's number"},
                          {"operand", "a number, or FLAG directly followed by another flag's number"}}},
          .parameter_count = 2,
          .fields = {{low_bits(0, "flag", 2), derived_field("operand kind: 0 a number, 1 FLAGn"),
                      low_bits(1, "operand", 2)}},
          .field_count = 3,
          .notes = notes};
}
constexpr RecordLayout kFlagset = flag_layout("sets a flag to the operand", "");
constexpr RecordLayout kFlagadd = flag_layout("adds the operand to a flag", "");
constexpr RecordLayout kFlagsub = flag_layout("subtracts the operand from a flag", "");
constexpr RecordLayout kFlagmul = flag_layout("multiplies a flag by the operand", "");
// The code in this note is the zero_divisor of the FLAGDIV row, and the one in the next note is
// that of FLAGMOD. The texts repeat the numbers by hand, so a changed code has to be changed in
// both places. The other four flag commands have no such code.
constexpr RecordLayout kFlagdiv =
    flag_layout("divides a flag by the operand",
                "A number operand whose first digit is 0 is refused (146); 65536 still gives the operand 0.");
constexpr RecordLayout kFlagmod =
    flag_layout("sets a flag to its remainder by the operand",
                "A number operand whose first digit is 0 is refused (149); 65536 still gives the operand 0.");
constexpr RecordLayout kSkipstop = bare("marks where skipping stops");
// Every field is derived, because one operand feeds up to three fields that do not stand side by
// side: its kind, its value and its second value. IF (FLAG(300) >= 5) gives the kinds 1 and 0, the
// comparison 2, the values 300 and 5 and the second values 0 and 0. With the opcode that makes 10
// bytes, whatever the kinds of the operands. An operand ITEM2(3, 4) on the left would give kind 3,
// value 3 and second value 4.
constexpr RecordLayout kIf{
    .shape = RecordShape::condition,
    .synopsis = "runs the lines up to the matching ENDIF only when the condition holds",
    .parameters = {{{"left", "an operand: n, FLAG(n), ITEM1(n), ITEM2(n, m) or ITEM3(n, m)"},
                    {"comparison", "==, <=, >=, < or > (none at all is ==)"},
                    {"right", "an operand, as the left one"}}},
    .parameter_count = 3,
    .fields = {{derived_field("left operand kind"), derived_field("right operand kind"),
                derived_field("comparison: == 0, <= 1, >= 2, < 3, > 4"), derived_field("left value", 2),
                derived_field("right value", 2), derived_field("left second value"),
                derived_field("right second value")}},
    .field_count = 7,
    .notes =
        "Operand kinds: a number 0 (its low 8 bits), FLAG(n) 1 "
        "and ITEM1(n) 2 (n's low 16 bits), ITEM2(n, m) 3 and ITEM3(n, m) 4 (n and m each as low 8 "
        "bits, m in the second value); the second value is 0 for the others. The numbers of IF and "
        "ENDIF lines must agree (209).",
    .form = "IF (left comparison right)"};
// The record holds no link to its IF, so a reader has to find the pair by counting IF and ENDIF
// records.
constexpr RecordLayout kEndif = bare("closes the block of the last IF");

// Stage and character commands.
constexpr RecordLayout kBg = one_byte("shows a background", "background", "the background's number");
// It takes no parameters, yet it is not bare: the record is the two bytes 14 and 1. The commands
// that depend on this mode are marked needs_adv in their rows.
constexpr RecordLayout kAdv{.synopsis = "switches the script into ADV mode, which several commands need",
                            .fields = {{constant_field("ADV mode on", 1)}},
                            .field_count = 1};
// One layout for three spellings. The letters and numbers in the field's name are a description
// only; the stored values are the selector_value entries of the CHTOPL, CHTOPR and CHTOPC rows,
// and the two have to be kept in step by hand.
constexpr RecordLayout kChtop{.synopsis = "brings the character at the position to the top",
                              .fields = {{selector_field("position: L 0, R 1, C 2")}},
                              .field_count = 1};
// Shared by the two layouts below, so that the kind stands at the same place in both. A reader
// knows only opcode 16 at first and needs this byte to tell which spelling, and so which of the
// two layouts, applies.
constexpr FieldLayout kChKind = selector_field("kind: the spelling's place in CHFL ... CHIDC, from 0");
// Used by the kinds 0 to 5. The closing constant keeps the record at 5 bytes, the size of the
// kinds with a second value; without it layouts_agree would stop the build, since all these kinds
// share number 16.
constexpr RecordLayout kCh{
    .synopsis = "puts a character on the stage",
    .parameters = {{{"character", "the character's number, kept as its low 16 bits"}}},
    .parameter_count = 1,
    .fields = {{kChKind, low_bits(0, "character", 2), constant_field("no second value", 0)}},
    .field_count = 3};
// Used by the kinds 6 to 14. CHILR 12, 30 becomes 16, 7, then 12 in two bytes and 30. The
// character is cut without a message while the value is checked: 0 gives 157 and 256 gives 156, so
// the higher code belongs to the lower end.
constexpr RecordLayout kChWithValue{
    .synopsis = "puts a character on the stage, with a second value",
    .parameters = {{{"character", "the character's number, kept as its low 16 bits"},
                    {"value", "the kind's second value, 1 to 255"}}},
    .parameter_count = 2,
    .fields = {{kChKind, low_bits(0, "character", 2), checked(1, "value", 1, 1, 255, 157, 156)}},
    .field_count = 3};
// Plays the same part for opcode 17 as kChKind does for 16. The kinds run from 0 to 14 here as
// well and are split at the same point, 6, between the layout without a value and the one with it.
constexpr FieldLayout kChoutKind = selector_field("kind: the spelling's place in CHOUTFL ... CHODC, from 0");
// The 0 fills the place of the value, so that all records of opcode 17 are 3 bytes long: CHOUTC
// becomes 17, 5, 0.
constexpr RecordLayout kChout{.synopsis = "takes a character off the stage",
                              .fields = {{kChoutKind, constant_field("no value", 0)}},
                              .field_count = 2};
// The value is cut, not checked as in kChWithValue: CHOLL 4 stores 4, and CHOLL 260 stores 4 as
// well. A stored 0 therefore does not tell whether the kind has a value; only the kind does.
constexpr RecordLayout kChoutWithValue{
    .synopsis = "takes a character off the stage, with a value",
    .parameters = {{{"value", "the kind's value, kept as its low 8 bits"}}},
    .parameter_count = 1,
    .fields = {{kChoutKind, low_bits(0, "value", 1)}},
    .field_count = 2};
// The range is narrower than the byte that holds it, so 2 is refused with 161 although it would
// fit.
constexpr RecordLayout kShowwindow{.synopsis = "hides (0) or shows (1) the message window",
                                   .parameters = {{{"shown", "0 or 1"}}},
                                   .parameter_count = 1,
                                   .fields = {{checked(0, "shown", 1, 0, 1, 0, 161)}},
                                   .field_count = 1};
// Each parameter has its own code for a number that is too high, 176 to 179 in the order of the
// parameters. The place is the only one stored in two bytes, which makes the record 6 bytes long
// with its opcode. A height of 192 gives 178, and a direction of 8 gives 179.
constexpr RecordLayout kObjset{
    .synopsis = "places an object",
    .parameters = {{{"object", "the object's number"},
                    {"place", "where it stands"},
                    {"height", "its height, 0 to 191"},
                    {"direction",
                     "0 front, 1 front right, 2 right, 3 back right, 4 back, 5 back left, 6 left, "
                     "7 front left"}}},
    .parameter_count = 4,
    .fields = {{checked(0, "object", 1, 0, 255, 0, 176), checked(1, "place", 2, 0, 65535, 0, 177),
                checked(2, "height", 1, 0, 191, 0, 178), checked(3, "direction", 1, 0, 7, 0, 179)}},
    .field_count = 4};
constexpr RecordLayout kObjdel = one_byte("removes an object", "object", "the object's number");
// With the selector in front, the place of a field and the number of its parameter differ:
// fields[1] reads parameter 0. The parameter argument of the builders counts the parameters on the
// line and not the fields of the record.
constexpr RecordLayout kChscale{
    .synopsis = "scales the character at the position",
    .parameters = {{{"scale", "the scale"}}},
    .parameter_count = 1,
    .fields = {{selector_field("position: L 0, R 1, C 2"), byte_value(0, "scale")}},
    .field_count = 2};
// The first parameter is held to 0 to 255 but takes two bytes like the others, so its upper byte
// is always 0. The other three are cut to 16 bits without a message. The record is 10 bytes long:
// the opcode, the position and four times two.
constexpr RecordLayout kChmove{
    .synopsis = "moves the character at the position",
    .parameters = {{{"first", "0 to 255, stored in 16 bits"},
                    {"second", "kept as its low 16 bits"},
                    {"third", "kept as its low 16 bits"},
                    {"fourth", "kept as its low 16 bits"}}},
    .parameter_count = 4,
    .fields = {{selector_field("position: L 0, R 1, C 2"), checked(0, "first", 2, 0, 255, 0, code::above_255),
                low_bits(1, "second", 2), low_bits(2, "third", 2), low_bits(3, "fourth", 2)}},
    .field_count = 5};
// Only the first parameter is refused when it is too high; the other two lose their upper bits.
// The same 300 therefore stops the line as the first parameter and is stored as 44 as the second.
constexpr RecordLayout kBgbright{
    .synopsis = "sets the background's brightness",
    .parameters = {{{"first", "0 to 255"},
                    {"second", "kept as its low 8 bits"},
                    {"third", "kept as its low 8 bits"}}},
    .parameter_count = 3,
    .fields = {{byte_value(0, "first"), low_bits(1, "second", 1), low_bits(2, "third", 1)}},
    .field_count = 3};
// The fields of kBgbright with the position in front and one more parameter behind. The first
// parameter is again the only checked one.
constexpr RecordLayout kChbright{
    .synopsis = "sets the brightness of the character at the position",
    .parameters = {{{"first", "0 to 255"},
                    {"second", "kept as its low 8 bits"},
                    {"third", "kept as its low 8 bits"},
                    {"fourth", "kept as its low 8 bits"}}},
    .parameter_count = 4,
    .fields = {{selector_field("position: L 0, R 1, C 2"), byte_value(0, "first"), low_bits(1, "second", 1),
                low_bits(2, "third", 1), low_bits(3, "fourth", 1)}},
    .field_count = 5};
// BG2 5 becomes the ten bytes 49, 0, 8, 30, 13, 5, 49, 1, 8, 30. Only the first 49 counts as the
// record's opcode; the 13 and the second 49 lie inside it and are therefore listed as constant
// fields. They repeat the numbers of BG and MOSAIC, and no assertion compares them with those
// rows, so a change there has to be made here too. The command's own number, 100, is not written.
constexpr RecordLayout kBg2{
    .shape = RecordShape::background_change,
    .synopsis = "changes the background behind a mosaic",
    .parameters = {{{"background", "the background's number, kept as its low 8 bits"}}},
    .parameter_count = 1,
    .fields = {{constant_field("MOSAICOUT", 0), constant_field("mosaic first", 8),
                constant_field("mosaic second", 30), constant_field("BG opcode", 13),
                low_bits(0, "background", 1), constant_field("MOSAIC opcode", 49),
                constant_field("MOSAICIN", 1), constant_field("mosaic first", 8),
                constant_field("mosaic second", 30)}},
    .field_count = 9,
    .notes =
        "The record begins with 49: it is MOSAICOUT 8, 30, then BG, then MOSAICIN 8, 30; the decompiler "
        "writes those three records as one BG2."};

// Sound, movie and screen-effect commands.
constexpr RecordLayout kBgm = one_byte("plays background music", "music", "the music's number");
constexpr RecordLayout kBgmstop = one_byte("stops the background music", "value", "the stop's number");
constexpr RecordLayout kSe = one_byte("plays a sound effect", "sound", "the sound's number");
constexpr RecordLayout kSestop = one_byte("stops a sound effect", "sound", "the sound's number");
// The voice takes two bytes, so 300 is accepted here where BGM or SE would refuse it. Its row uses
// encode_word_shape for that reason.
constexpr RecordLayout kVoice{.synopsis = "plays a voice",
                              .parameters = {{{"voice", "the voice's number"}}},
                              .parameter_count = 1,
                              .fields = {{checked(0, "voice", 2, 0, 65535, 0, code::above_65535)}},
                              .field_count = 1};
constexpr RecordLayout kVoicestop = bare("stops the voice");
constexpr RecordLayout kMovie = one_byte("plays a movie", "movie", "the movie's number");
// All three parameters fit a byte, but each has its own code: 6 as strength gives 187, while 256
// gives 188 as the second parameter and 189 as the third.
constexpr RecordLayout kShake{
    .synopsis = "shakes the screen",
    .parameters = {{{"strength", "0 to 5"}, {"second", "0 to 255"}, {"third", "0 to 255"}}},
    .parameter_count = 3,
    .fields = {{checked(0, "strength", 1, 0, 5, 0, 187), checked(1, "second", 1, 0, 255, 0, 188),
                checked(2, "third", 1, 0, 255, 0, 189)}},
    .field_count = 3};
// The shape stands for a test across both fields, which no single field can express. With 30 and
// 10 the two sides are 60 and 60, so the line is refused; with 30 and 11 they are 60 and 66, and
// it passes. Because the stored bytes count, 266 as the second parameter is tested as 10.
constexpr RecordLayout kFlash{
    .shape = RecordShape::ratio,
    .synopsis = "flashes the screen",
    .parameters = {{{"first", "0 to 255"}, {"second", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{byte_value(0, "first"), low_bits(1, "second", 1)}},
    .field_count = 2,
    .notes =
        "The stored bytes must keep first x 2 < second x 6, else 192 (the test comes before the one "
        "against 255)."};
// The first byte joins the direction and the first parameter: FADEOUT gives 0 or 1, FADEIN 2 or 3.
// Refusing a parameter above 1 keeps the two apart, since FADEOUT 2 would otherwise look like
// FADEIN 0. The field is derived and not a selector, so selector_place finds none here although
// both rows have a selector; layouts_agree permits that.
constexpr RecordLayout kFade{.shape = RecordShape::fade,
                             .synopsis = "fades the screen in or out",
                             .parameters = {{{"first", "0 or 1"},
                                             {"second", "kept as its low 8 bits"},
                                             {"third", "kept as its low 8 bits"}}},
                             .parameter_count = 3,
                             .fields = {{derived_field("first + 2 for FADEIN, + 0 for FADEOUT"),
                                         low_bits(1, "second", 1), low_bits(2, "third", 1)}},
                             .field_count = 3,
                             .notes = "A first parameter above 1 is refused (195)."};
// MOSAICOUT 8, 30 becomes 49, 0, 8, 30, the same four bytes that open a BG2 record. Whoever reads
// opcode 49 has to look at the records that follow to tell the two apart.
constexpr RecordLayout kMosaic{
    .synopsis = "covers (MOSAICOUT) or uncovers (MOSAICIN) the screen with a mosaic",
    .parameters = {{{"first", "0 to 255"}, {"second", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{selector_field("direction: OUT 0, IN 1"), byte_value(0, "first"), low_bits(1, "second", 1)}},
    .field_count = 3};

// Game-state commands.
constexpr RecordLayout kMoney{
    .synopsis = "changes the money (MONEY) or the second purse (MONEY2) by the amount",
    .parameters = {{{"amount", "-100000000 to 100000000"}}},
    .parameter_count = 1,
    .fields = {{selector_field("purse: MONEY 0, MONEY2 1"),
                checked(0, "amount", 4, -100000000, 100000000, 163, 163, true)}},
    .field_count = 2};
// The change has to be marked as signed, because its byte holds a negative number in two's
// complement: -3 is stored as 253 and would be read back as 253 without the mark. The range of 99
// each way fits a signed byte, and 167 is the code for both ends.
constexpr RecordLayout kItem{.synopsis = "changes how many of an item the party holds",
                             .parameters = {{{"item", "the item's number"},
                                             {"second", "kept as its low 8 bits"},
                                             {"change", "-99 to 99"}}},
                             .parameter_count = 3,
                             .fields = {{checked(0, "item", 2, 0, 65535, 0, 166), low_bits(1, "second", 1),
                                         checked(2, "change", 1, -99, 99, 167, 167, true)}},
                             .field_count = 3};
constexpr RecordLayout kArea = one_byte("moves to an area", "area", "the area's number");
// The shape says that the line puts nothing into the image. Number 41 therefore has a row in the
// table but none in the opcode index, and a record that begins with 41 matches no command.
constexpr RecordLayout kDateadd{.shape = RecordShape::no_record,
                                .synopsis = "advances the date: on hold, always refused (300 in ADV mode)"};
// JOIN stands before LEAVE in the table but has the value 1, so the stored byte comes from the
// row's selector_value and not from the order of the rows. JOIN 4 becomes 42, 1, 4.
constexpr RecordLayout kParty{.synopsis = "lets a character join (JOIN) or leave (LEAVE) the party",
                              .parameters = {{{"character", "the character's number"}}},
                              .parameter_count = 1,
                              .fields = {{selector_field("LEAVE 0, JOIN 1"), byte_value(0, "character")}},
                              .field_count = 2};
constexpr RecordLayout kBattle = one_byte("starts a battle", "battle", "the battle's number");
constexpr RecordLayout kAlchemy = bare("opens alchemy");
// The mode stands last here, not first as in most layouts with a selector: FRIENDSHIPADD 3, 10
// becomes 50, 3, 10, 1. The widths of the two parameters are also given in the rows as first_width
// and second_width, both 1. No assertion compares the rows with the layout, so a change of one
// needs the same change in the other.
constexpr RecordLayout kFriendship{
    .synopsis = "sets, raises or lowers a friendship value",
    .parameters = {{{"character", "0 to 255"}, {"amount", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{byte_value(0, "character"), low_bits(1, "amount", 1),
                selector_field("mode: SET 0, ADD 1, SUB 2")}},
    .field_count = 3};
// The two numbers have the same widths, 2 and 1, as those of a DELIVERYITEMSUB with parameters, so
// both commands cut an item's numbers alike.
constexpr RecordLayout kDeliveryselect{
    .synopsis = "chooses a delivery, for a DELIVERYITEMSUB without parameters",
    .parameters = {{{"first", "kept as its low 16 bits"}, {"second", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{low_bits(0, "first", 2), low_bits(1, "second", 1)}},
    .field_count = 2};
// The form byte is needed because the numbers alone could not tell the two forms apart: a line
// that gives 0, 0 stores the same numbers as a line without parameters. Both forms take 5 bytes,
// since the numbers are written as 0 and not left out.
constexpr RecordLayout kDeliveryitemsub{
    .shape = RecordShape::delivery_item,
    .synopsis = "takes delivered items: the ones given, or without parameters the ones DELIVERYSELECT chose",
    .parameters = {{{"first", "kept as its low 16 bits"}, {"second", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{derived_field("form: 1 with parameters, 0 without"), low_bits(0, "first", 2),
                low_bits(1, "second", 1)}},
    .field_count = 3,
    .notes =
        "A line without a comma is the form without parameters: its numbers are 0, and it needs a "
        "DELIVERYSELECT since the last DELIVERYITEMSUB (214)."};
// The widths 2 and 1 are those of first_width and second_width in the QUESTSET row, and have to
// change together with them. The quest is cut to 16 bits without a message.
constexpr RecordLayout kQuestset{
    .synopsis = "starts a quest",
    .parameters = {{{"quest", "kept as its low 16 bits"}, {"second", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{low_bits(0, "quest", 2), low_bits(1, "second", 1)}},
    .field_count = 2};
// Has the first field of kQuestset alone, and its row accordingly gives neither a second_width nor
// a no_separator code, though both commands use encode_quest_rumor.
constexpr RecordLayout kQuestcancel{.synopsis = "cancels a quest",
                                    .parameters = {{{"quest", "kept as its low 16 bits"}}},
                                    .parameter_count = 1,
                                    .fields = {{low_bits(0, "quest", 2)}},
                                    .field_count = 1};
// Written by the same encoder as a quest, but the first number takes one byte here and not two.
// The rows tell the encoder so through first_width, 1 for the rumour commands and 2 for the quest
// commands.
constexpr RecordLayout kRumorset{
    .synopsis = "spreads a rumour",
    .parameters = {{{"rumour", "kept as its low 8 bits"}, {"second", "kept as its low 8 bits"}}},
    .parameter_count = 2,
    .fields = {{low_bits(0, "rumour", 1), low_bits(1, "second", 1)}},
    .field_count = 2};
constexpr RecordLayout kRumorcancel{.synopsis = "withdraws a rumour",
                                    .parameters = {{{"rumour", "kept as its low 8 bits"}}},
                                    .parameter_count = 1,
                                    .fields = {{low_bits(0, "rumour", 1)}},
                                    .field_count = 1};
// Built like kFriendship with the mode last, but the amount takes two bytes, as second_width 2
// says in the rows. FQPARAMSUB 3, 500 becomes 61, 3, 500 in two bytes and 2, where a friendship
// amount of 500 would be cut to 244.
constexpr RecordLayout kFqparam{
    .synopsis = "sets, raises or lowers an FQPARAM value",
    .parameters = {{{"parameter", "0 to 255"}, {"amount", "kept as its low 16 bits"}}},
    .parameter_count = 2,
    .fields = {{byte_value(0, "parameter"), low_bits(1, "amount", 2),
                selector_field("mode: SET 0, ADD 1, SUB 2")}},
    .field_count = 3};
constexpr RecordLayout kBattletutorial = bare("starts the battle tutorial");
constexpr RecordLayout kMinigame = one_byte("starts a mini-game", "game", "the mini-game's number");
constexpr RecordLayout kResult = bare("shows the result");
constexpr RecordLayout kGchance = bare("gives the G chance");

// One row per spelling; the spellings of one command repeat its number and differ in
// selector_value and sometimes in layout. A member that a row does not name keeps its default, so
// a missing code or selector means that the command has none. The designators must follow the
// order in which Command declares its members. A new row also needs a higher kSpellingCount. The
// order of the rows does not affect the lookup of a spelling, but it fixes the order in which the
// rows of one opcode are returned.
constexpr auto kCommands = std::to_array<Command>({
    // Text and choice commands.
    {.spelling = "NONE",
     .id = CommandId{0},
     .encode = encode_parameterless,
     .log_name = "NONE",
     .success = 10,
     .layout = &kNone},
    {.spelling = "MSG",
     .id = CommandId{1},
     .encode = encode_msg,
     .log_name = "MSG",
     .success = 11,
     .layout = &kMsg},
    {.spelling = "NAME",
     .id = CommandId{2},
     .encode = encode_byte_shape,
     .log_name = "NAME",
     .success = 12,
     .not_a_number = 122,
     .layout = &kName},
    {.spelling = "SELECT",
     .id = CommandId{3},
     .encode = encode_select,
     .log_name = "SELECT",
     .success = 13,
     .layout = &kSelect},
    // Flow, wait and flag commands.
    {.spelling = "GOTO",
     .id = CommandId{4},
     .encode = encode_goto,
     .log_name = "GOTO",
     .success = 14,
     .not_a_number = 130,
     .layout = &kGoto},
    {.spelling = "WAIT",
     .id = CommandId{5},
     .encode = encode_wait,
     .log_name = "WAIT",
     .success = 15,
     .layout = &kWait},
    {.spelling = "KEYWAIT",
     .id = CommandId{6},
     .encode = encode_byte_shape,
     .log_name = "KEYWAIT",
     .success = 16,
     .not_a_number = 135,
     .layout = &kKeywait},
    {.spelling = "FLAGSET",
     .id = CommandId{7},
     .encode = encode_flag_arithmetic,
     .log_name = "FLAGSET",
     .success = 17,
     .not_a_number = 136,
     .no_separator = 137,
     .layout = &kFlagset},
    {.spelling = "FLAGADD",
     .id = CommandId{8},
     .encode = encode_flag_arithmetic,
     .log_name = "FLAGADD",
     .success = 18,
     .not_a_number = 138,
     .no_separator = 139,
     .layout = &kFlagadd},
    {.spelling = "FLAGSUB",
     .id = CommandId{9},
     .encode = encode_flag_arithmetic,
     .log_name = "FLAGSUB",
     .success = 19,
     .not_a_number = 140,
     .no_separator = 141,
     .layout = &kFlagsub},
    {.spelling = "FLAGMUL",
     .id = CommandId{10},
     .encode = encode_flag_arithmetic,
     .log_name = "FLAGMUL",
     .success = 20,
     .not_a_number = 142,
     .no_separator = 143,
     .layout = &kFlagmul},
    {.spelling = "FLAGDIV",
     .id = CommandId{11},
     .encode = encode_flag_arithmetic,
     .log_name = "FLAGDIV",
     .success = 21,
     .not_a_number = 144,
     .no_separator = 145,
     .zero_divisor = 146,
     .layout = &kFlagdiv},
    {.spelling = "FLAGMOD",
     .id = CommandId{12},
     .encode = encode_flag_arithmetic,
     .log_name = "FLAGMOD",
     .success = 22,
     .not_a_number = 147,
     .no_separator = 148,
     .zero_divisor = 149,
     .layout = &kFlagmod},
    // Stage and character commands.
    {.spelling = "BG",
     .id = CommandId{13},
     .encode = encode_byte_shape,
     .log_name = "BG",
     .success = 23,
     .not_a_number = 150,
     .needs_adv = true,
     .layout = &kBg},
    {.spelling = "ADV",
     .id = CommandId{14},
     .encode = encode_adv,
     .log_name = "ADV",
     .success = 24,
     .layout = &kAdv},
    {.spelling = "CHTOPL",
     .id = CommandId{15},
     .encode = encode_chtop,
     .log_name = "TOP",
     .success = 25,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 0,
     .needs_adv = true,
     .layout = &kChtop},
    {.spelling = "CHTOPR",
     .id = CommandId{15},
     .encode = encode_chtop,
     .log_name = "TOP",
     .success = 25,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 1,
     .needs_adv = true,
     .layout = &kChtop},
    {.spelling = "CHTOPC",
     .id = CommandId{15},
     .encode = encode_chtop,
     .log_name = "TOP",
     .success = 25,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 2,
     .needs_adv = true,
     .layout = &kChtop},
    {.spelling = "CHFL",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 0,
     .layout = &kCh},
    {.spelling = "CHFR",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 1,
     .layout = &kCh},
    {.spelling = "CHFC",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 2,
     .layout = &kCh},
    {.spelling = "CHL",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 3,
     .layout = &kCh},
    {.spelling = "CHR",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 4,
     .layout = &kCh},
    {.spelling = "CHC",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 5,
     .layout = &kCh},
    {.spelling = "CHILL",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 6,
     .layout = &kChWithValue},
    {.spelling = "CHILR",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 7,
     .layout = &kChWithValue},
    {.spelling = "CHILC",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 8,
     .layout = &kChWithValue},
    {.spelling = "CHIRL",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 9,
     .layout = &kChWithValue},
    {.spelling = "CHIRR",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 10,
     .layout = &kChWithValue},
    {.spelling = "CHIRC",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 11,
     .layout = &kChWithValue},
    {.spelling = "CHIDL",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 12,
     .layout = &kChWithValue},
    {.spelling = "CHIDR",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 13,
     .layout = &kChWithValue},
    {.spelling = "CHIDC",
     .id = CommandId{16},
     .encode = encode_ch,
     .log_name = "CH",
     .success = 26,
     .selector = &VariantSelectors::ch_kind_selector,
     .selector_value = 14,
     .layout = &kChWithValue},
    {.spelling = "CHOUTFL",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 0,
     .layout = &kChout},
    {.spelling = "CHOUTFR",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 1,
     .layout = &kChout},
    {.spelling = "CHOUTFC",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 2,
     .layout = &kChout},
    {.spelling = "CHOUTL",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 3,
     .layout = &kChout},
    {.spelling = "CHOUTR",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 4,
     .layout = &kChout},
    {.spelling = "CHOUTC",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 5,
     .layout = &kChout},
    {.spelling = "CHOLL",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 6,
     .layout = &kChoutWithValue},
    {.spelling = "CHOLR",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 7,
     .layout = &kChoutWithValue},
    {.spelling = "CHOLC",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 8,
     .layout = &kChoutWithValue},
    {.spelling = "CHORL",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 9,
     .layout = &kChoutWithValue},
    {.spelling = "CHORR",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 10,
     .layout = &kChoutWithValue},
    {.spelling = "CHORC",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 11,
     .layout = &kChoutWithValue},
    {.spelling = "CHODL",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 12,
     .layout = &kChoutWithValue},
    {.spelling = "CHODR",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 13,
     .layout = &kChoutWithValue},
    {.spelling = "CHODC",
     .id = CommandId{17},
     .encode = encode_chout,
     .log_name = "CHOUT",
     .success = 27,
     .selector = &VariantSelectors::chout_kind_selector,
     .selector_value = 14,
     .layout = &kChoutWithValue},
    {.spelling = "SHOWWINDOW",
     .id = CommandId{18},
     .encode = encode_showwindow,
     .log_name = "SHOWWINDOW",
     .success = 28,
     .layout = &kShowwindow},
    // Game-state commands.
    {.spelling = "MONEY",
     .id = CommandId{19},
     .encode = encode_money,
     .log_name = "MONEY",
     .success = 29,
     .selector = &VariantSelectors::money_selector,
     .selector_value = 0,
     .layout = &kMoney},
    {.spelling = "MONEY2",
     .id = CommandId{19},
     .encode = encode_money,
     .log_name = "MONEY",
     .success = 29,
     .selector = &VariantSelectors::money_selector,
     .selector_value = 1,
     .layout = &kMoney},
    {.spelling = "ITEM",
     .id = CommandId{20},
     .encode = encode_item,
     .log_name = "ITEM",
     .success = 30,
     .layout = &kItem},
    // Sound commands.
    {.spelling = "BGM",
     .id = CommandId{32},
     .encode = encode_byte_shape,
     .log_name = "BGM",
     .success = 31,
     .not_a_number = 169,
     .layout = &kBgm},
    {.spelling = "BGMSTOP",
     .id = CommandId{33},
     .encode = encode_byte_shape,
     .log_name = "BGMSTOP",
     .success = 32,
     .not_a_number = 170,
     .layout = &kBgmstop},
    {.spelling = "SE",
     .id = CommandId{34},
     .encode = encode_byte_shape,
     .log_name = "SE",
     .success = 33,
     .not_a_number = 171,
     .layout = &kSe},
    {.spelling = "SESTOP",
     .id = CommandId{35},
     .encode = encode_byte_shape,
     .log_name = "SESTOP",
     .success = 34,
     .not_a_number = 172,
     .layout = &kSestop},
    {.spelling = "VOICE",
     .id = CommandId{36},
     .encode = encode_word_shape,
     .log_name = "VOICE",
     .success = 35,
     .not_a_number = 173,
     .layout = &kVoice},
    {.spelling = "VOICESTOP",
     .id = CommandId{37},
     .encode = encode_parameterless,
     .log_name = "VOICESTOP",
     .success = 36,
     .layout = &kVoicestop},
    // Objects, area, date, party, battles.
    {.spelling = "OBJSET",
     .id = CommandId{38},
     .encode = encode_objset,
     .log_name = "OBJSET",
     .success = 37,
     .layout = &kObjset},
    {.spelling = "OBJDEL",
     .id = CommandId{39},
     .encode = encode_byte_shape,
     .log_name = "OBJDEL",
     .success = 38,
     .not_a_number = 180,
     .layout = &kObjdel},
    {.spelling = "AREA",
     .id = CommandId{40},
     .encode = encode_byte_shape,
     .log_name = "AREA",
     .success = 39,
     .not_a_number = 181,
     .needs_adv = true,
     .layout = &kArea},
    {.spelling = "DATEADD",
     .id = CommandId{41},
     .encode = encode_dateadd,
     .log_name = "DATEADD",
     .success = 40,
     .needs_adv = true,
     .layout = &kDateadd},
    {.spelling = "JOIN",
     .id = CommandId{42},
     .encode = encode_party,
     .log_name = "PARTY",
     .success = 41,
     .selector = &VariantSelectors::party_selector,
     .selector_value = 1,
     .layout = &kParty},
    {.spelling = "LEAVE",
     .id = CommandId{42},
     .encode = encode_party,
     .log_name = "PARTY",
     .success = 41,
     .selector = &VariantSelectors::party_selector,
     .selector_value = 0,
     .layout = &kParty},
    {.spelling = "BATTLE",
     .id = CommandId{43},
     .encode = encode_byte_shape,
     .log_name = "BATTLE",
     .success = 42,
     .not_a_number = 183,
     .needs_adv = true,
     .layout = &kBattle},
    {.spelling = "ALCHEMY",
     .id = CommandId{44},
     .encode = encode_parameterless,
     .log_name = "ALCHEMY",
     .success = 43,
     .needs_adv = true,
     .layout = &kAlchemy},
    // Movie and screen effects.
    {.spelling = "MOVIE",
     .id = CommandId{45},
     .encode = encode_byte_shape,
     .log_name = "MOVIE",
     .success = 44,
     .not_a_number = 184,
     .needs_adv = true,
     .layout = &kMovie},
    {.spelling = "SHAKE",
     .id = CommandId{46},
     .encode = encode_shake,
     .log_name = "SHAKE",
     .success = 45,
     .needs_adv = true,
     .layout = &kShake},
    {.spelling = "FLASH",
     .id = CommandId{47},
     .encode = encode_flash,
     .log_name = "FLASH",
     .success = 46,
     .layout = &kFlash},
    {.spelling = "FADEIN",
     .id = CommandId{48},
     .encode = encode_fade,
     .log_name = "FADE",
     .success = 47,
     .selector = &VariantSelectors::fade_selector,
     .selector_value = 2,
     .layout = &kFade},
    {.spelling = "FADEOUT",
     .id = CommandId{48},
     .encode = encode_fade,
     .log_name = "FADE",
     .success = 47,
     .selector = &VariantSelectors::fade_selector,
     .selector_value = 0,
     .layout = &kFade},
    {.spelling = "MOSAICIN",
     .id = CommandId{49},
     .encode = encode_mosaic,
     .log_name = "MOSAIC",
     .success = 48,
     .selector = &VariantSelectors::mosaic_selector,
     .selector_value = 1,
     .needs_adv = true,
     .layout = &kMosaic},
    {.spelling = "MOSAICOUT",
     .id = CommandId{49},
     .encode = encode_mosaic,
     .log_name = "MOSAIC",
     .success = 48,
     .selector = &VariantSelectors::mosaic_selector,
     .selector_value = 0,
     .needs_adv = true,
     .layout = &kMosaic},
    // Friendship, text deletion, skip stop, conditional blocks.
    {.spelling = "FRIENDSHIPSET",
     .id = CommandId{50},
     .encode = encode_amount,
     .log_name = "FRIENDSHIP",
     .success = 49,
     .selector = &VariantSelectors::amount_mode_selector,
     .selector_value = 0,
     .not_a_number = 199,
     .no_separator = 198,
     .first_width = 1,
     .second_width = 1,
     .layout = &kFriendship},
    {.spelling = "FRIENDSHIPADD",
     .id = CommandId{50},
     .encode = encode_amount,
     .log_name = "FRIENDSHIP",
     .success = 49,
     .selector = &VariantSelectors::amount_mode_selector,
     .selector_value = 1,
     .not_a_number = 199,
     .no_separator = 198,
     .first_width = 1,
     .second_width = 1,
     .layout = &kFriendship},
    {.spelling = "FRIENDSHIPSUB",
     .id = CommandId{50},
     .encode = encode_amount,
     .log_name = "FRIENDSHIP",
     .success = 49,
     .selector = &VariantSelectors::amount_mode_selector,
     .selector_value = 2,
     .not_a_number = 199,
     .no_separator = 198,
     .first_width = 1,
     .second_width = 1,
     .layout = &kFriendship},
    {.spelling = "TXTDELETE",
     .id = CommandId{51},
     .encode = encode_parameterless,
     .log_name = "TXTDELETE",
     .success = 50,
     .layout = &kTxtdelete},
    {.spelling = "SKIPSTOP",
     .id = CommandId{52},
     .encode = encode_parameterless,
     .log_name = "SKIPSTOP",
     .success = 51,
     .layout = &kSkipstop},
    {.spelling = "IF",
     .id = CommandId{53},
     .encode = encode_if,
     .log_name = "IF",
     .success = 52,
     .layout = &kIf},
    {.spelling = "ENDIF",
     .id = CommandId{54},
     .encode = encode_endif,
     .log_name = "ENDIF",
     .success = 53,
     .layout = &kEndif},
    // Deliveries, quests, rumours, FQPARAM values.
    {.spelling = "DELIVERYSELECT",
     .id = CommandId{55},
     .encode = encode_delivery_select,
     .log_name = "DELIVERYSELECT",
     .success = 54,
     .layout = &kDeliveryselect},
    {.spelling = "DELIVERYITEMSUB",
     .id = CommandId{56},
     .encode = encode_delivery_item_sub,
     .log_name = "DELIVERYITEMSUB",
     .success = 55,
     .layout = &kDeliveryitemsub},
    {.spelling = "QUESTSET",
     .id = CommandId{57},
     .encode = encode_quest_rumor,
     .log_name = "QUESTSET",
     .success = 56,
     .not_a_number = 216,
     .no_separator = 215,
     .first_width = 2,
     .second_width = 1,
     .layout = &kQuestset},
    {.spelling = "QUESTCANCEL",
     .id = CommandId{58},
     .encode = encode_quest_rumor,
     .log_name = "QUESTCANCEL",
     .success = 57,
     .not_a_number = 218,
     .first_width = 2,
     .layout = &kQuestcancel},
    {.spelling = "RUMORSET",
     .id = CommandId{59},
     .encode = encode_quest_rumor,
     .log_name = "RUMORSET",
     .success = 58,
     .not_a_number = 220,
     .no_separator = 219,
     .first_width = 1,
     .second_width = 1,
     .layout = &kRumorset},
    {.spelling = "RUMORCANCEL",
     .id = CommandId{60},
     .encode = encode_quest_rumor,
     .log_name = "RUMORCANCEL",
     .success = 59,
     .not_a_number = 222,
     .first_width = 1,
     .layout = &kRumorcancel},
    {.spelling = "FQPARAMSET",
     .id = CommandId{61},
     .encode = encode_amount,
     .log_name = "FQPARAM",
     .success = 60,
     .selector = &VariantSelectors::amount_mode_selector,
     .selector_value = 0,
     .not_a_number = 224,
     .no_separator = 223,
     .first_width = 1,
     .second_width = 2,
     .layout = &kFqparam},
    {.spelling = "FQPARAMADD",
     .id = CommandId{61},
     .encode = encode_amount,
     .log_name = "FQPARAM",
     .success = 60,
     .selector = &VariantSelectors::amount_mode_selector,
     .selector_value = 1,
     .not_a_number = 224,
     .no_separator = 223,
     .first_width = 1,
     .second_width = 2,
     .layout = &kFqparam},
    {.spelling = "FQPARAMSUB",
     .id = CommandId{61},
     .encode = encode_amount,
     .log_name = "FQPARAM",
     .success = 60,
     .selector = &VariantSelectors::amount_mode_selector,
     .selector_value = 2,
     .not_a_number = 224,
     .no_separator = 223,
     .first_width = 1,
     .second_width = 2,
     .layout = &kFqparam},
    {.spelling = "BATTLETUTORIAL",
     .id = CommandId{62},
     .encode = encode_parameterless,
     .log_name = "BATTLETUTORIAL",
     .success = 61,
     .needs_adv = true,
     .layout = &kBattletutorial},
    // Character scale, movement and brightness; background brightness.
    {.spelling = "CHSCALEL",
     .id = CommandId{63},
     .encode = encode_chscale,
     .log_name = "SCALE",
     .success = 62,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 0,
     .layout = &kChscale},
    {.spelling = "CHSCALER",
     .id = CommandId{63},
     .encode = encode_chscale,
     .log_name = "SCALE",
     .success = 62,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 1,
     .layout = &kChscale},
    {.spelling = "CHSCALEC",
     .id = CommandId{63},
     .encode = encode_chscale,
     .log_name = "SCALE",
     .success = 62,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 2,
     .layout = &kChscale},
    {.spelling = "CHMOVEL",
     .id = CommandId{64},
     .encode = encode_chmove,
     .log_name = "MOVE",
     .success = 63,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 0,
     .layout = &kChmove},
    {.spelling = "CHMOVER",
     .id = CommandId{64},
     .encode = encode_chmove,
     .log_name = "MOVE",
     .success = 63,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 1,
     .layout = &kChmove},
    {.spelling = "CHMOVEC",
     .id = CommandId{64},
     .encode = encode_chmove,
     .log_name = "MOVE",
     .success = 63,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 2,
     .layout = &kChmove},
    {.spelling = "BGBRIGHT",
     .id = CommandId{65},
     .encode = encode_bgbright,
     .log_name = "BGBRIGHT",
     .success = 64,
     .layout = &kBgbright},
    {.spelling = "CHBRIGHTL",
     .id = CommandId{66},
     .encode = encode_chbright,
     .log_name = "CHBRIGHT",
     .success = 65,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 0,
     .layout = &kChbright},
    {.spelling = "CHBRIGHTR",
     .id = CommandId{66},
     .encode = encode_chbright,
     .log_name = "CHBRIGHT",
     .success = 65,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 1,
     .layout = &kChbright},
    {.spelling = "CHBRIGHTC",
     .id = CommandId{66},
     .encode = encode_chbright,
     .log_name = "CHBRIGHT",
     .success = 65,
     .selector = &VariantSelectors::position_selector,
     .selector_value = 2,
     .layout = &kChbright},
    // Later additions.
    {.spelling = "BG2",
     .id = CommandId{100},
     .encode = encode_bg2,
     .log_name = "BG2",
     .success = 66,
     .needs_adv = true,
     .layout = &kBg2},
    {.spelling = "MSGN",
     .id = CommandId{101},
     .encode = encode_msgn,
     .log_name = "MSGN",
     .success = 67,
     .layout = &kMsgn},
    {.spelling = "MINIGAME",
     .id = CommandId{102},
     .encode = encode_byte_shape,
     .log_name = "MINIGAME",
     .success = 68,
     .not_a_number = 235,
     .layout = &kMinigame},
    {.spelling = "RESULT",
     .id = CommandId{103},
     .encode = encode_parameterless,
     .log_name = "RESULT",
     .success = 69,
     .layout = &kResult},
    {.spelling = "MSGCHG",
     .id = CommandId{104},
     .encode = encode_byte_shape,
     .log_name = "MSGCHG",
     .success = 74,
     .not_a_number = 236,
     .layout = &kMsgchg},
    {.spelling = "GCHANCE",
     .id = CommandId{105},
     .encode = encode_parameterless,
     .log_name = "GCHANCE",
     .success = 70,
     .layout = &kGchance},
    {.spelling = "SUBTITLE",
     .id = CommandId{106},
     .encode = encode_parameterless,
     .log_name = "SUBTITLE",
     .success = 71,
     .layout = &kSubtitle},
    {.spelling = "SUBDISPON",
     .id = CommandId{107},
     .encode = encode_parameterless,
     .log_name = "SUBDISPON",
     .success = 72,
     .layout = &kSubdispon},
    {.spelling = "SUBDISPOFF",
     .id = CommandId{108},
     .encode = encode_parameterless,
     .log_name = "SUBDISPOFF",
     .success = 73,
     .layout = &kSubdispoff},
});

// Compares each pair of rows once, with j starting behind i so that no row meets itself. Two rows
// with one spelling would leave it open which of them a lookup by name returns. The nested loop
// costs nothing at run time, as only the static assertion calls it.
constexpr bool spellings_are_unique() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
      if (kCommands[i].spelling == kCommands[j].spelling) {
        return false;
      }
    }
  }
  return true;
}
static_assert(spellings_are_unique(), "every spelling names one command");

// Spellings of one number share their encoder, their start line, their success code, what their shared
// shape reads from the row, and a family keyed by a selector gives each spelling a value of one selector.
constexpr bool families_agree() {
  // Neither selector_value nor layout is compared: the first is what tells the spellings of a
  // family apart, and the second may differ, as between CHFL and CHILL. A row also meets itself
  // here and agrees trivially.
  for (const Command& a : kCommands) {
    for (const Command& b : kCommands) {
      if (a.id == b.id &&
          (a.encode != b.encode || a.log_name != b.log_name || a.success != b.success ||
           a.selector != b.selector || a.not_a_number != b.not_a_number || a.no_separator != b.no_separator ||
           a.zero_divisor != b.zero_divisor || a.needs_adv != b.needs_adv || a.first_width != b.first_width ||
           a.second_width != b.second_width)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(families_agree(), "the spellings of one command number must agree");

// The count also sizes the row array of the opcode index, so it has to equal the number of rows
// before that index is built.
static_assert(kCommands.size() == kSpellingCount, "kSpellingCount counts the rows of kCommands");

// Where a layout's selector field stands, or kMaxFields when it has none.
constexpr std::size_t selector_place(const RecordLayout& layout) {
  // Gives 0 for kChscale, 2 for kFriendship and kMaxFields for kFade. kMaxFields can stand for
  // "none" because a field's index lies below field_count, which layouts_agree holds to kMaxFields
  // at most.
  for (std::size_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].source == FieldSource::selector) {
      return i;
    }
  }
  return kMaxFields;
}

// Every row has a layout; a selector field belongs to a row with a selector (FADE adds its selector to
// a parameter instead);
// the spellings of one number have records of one shape and size, their selector byte in one place
// (CH and CHOUT kinds differ in what their last field holds, not in where it stands).
constexpr bool layouts_agree() {
  for (const Command& a : kCommands) {
    // The null test has to come first, since the tests behind it read through the pointer. The
    // selector is tested in one direction only: a selector field without a selector in the row
    // would have no value to store, while a selector without such a field is allowed for the
    // fades.
    if (a.layout == nullptr || (a.selector == nullptr && selector_place(*a.layout) != kMaxFields) ||
        a.layout->parameter_count > kMaxParameters || a.layout->field_count > kMaxFields) {
      return false;
    }
    // With shape, size and selector place equal, any row of an opcode can serve to measure a
    // record and to find its selector byte before the spelling is known. CHFL and CHILL pass, for
    // instance, with two different layouts of 5 bytes and the selector at place 0 in both.
    for (const Command& b : kCommands) {
      if (a.id == b.id &&
          (a.layout->shape != b.layout->shape || record_size(*a.layout) != record_size(*b.layout) ||
           selector_place(*a.layout) != selector_place(*b.layout))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(layouts_agree(), "the layouts of one command number must agree");

// A parameter field names a parameter of its layout, and a checked one's range fits its field.
constexpr bool fields_fit() {
  for (const Command& command : kCommands) {
    for (const FieldLayout& field : command.layout->field_list()) {
      // The highest number a field of this width can hold: 255 for one byte and 65535 for two.
      // Four bytes stop at the top of a signed 32-bit number, the type in which the limits are
      // given. The 64-bit type keeps the shift clear of overflow.
      const std::int64_t top = field.width == 4 ? 0x7FFFFFFF : (std::int64_t{1} << (8 * field.width)) - 1;
      // The parameter index matters only for fields that read a parameter, since the others leave
      // it unused. The range matters only for checked fields; a low_bits field may be given any
      // number and is cut to its width.
      if ((field.width != 1 && field.width != 2 && field.width != 4) ||
          (field.source == FieldSource::parameter && field.parameter >= command.layout->parameter_count) ||
          (field.conversion == Conversion::checked && (field.min > field.max || field.max > top))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(fields_fit(), "every field reads a parameter of its command and fits its width");

// The rows whose records begin with their own number.
constexpr bool opens_own_record(const Command& command) {
  // BG2 begins with 49, MSGN with 2, and DATEADD writes nothing. If they were listed under their
  // own numbers 100, 101 and 41, a byte of that value in an image would be taken for a record that
  // no encoder writes.
  const RecordShape shape = command.layout->shape;
  return shape != RecordShape::background_change && shape != RecordShape::name_and_message &&
         shape != RecordShape::no_record;
}

// The rows of all opcodes lie in one array, grouped by opcode, and first_row marks where each
// group begins. Opcodes 0 to 14 have one row each, so the three CHTOP rows of opcode 15 start at
// 15 and those of 16 at 18. An opcode without a command has the same start as its successor. The
// 257th entry gives opcode 255 an end as well.
struct OpcodeIndex {
  // Opcode o has rows[first_row[o]] up to rows[first_row[o + 1]].
  std::array<std::uint8_t, 257> first_row{};
  // Sized for the whole table, though the rows that opens_own_record rejects are not entered. The
  // slots left over at the end stay null, and no range of first_row reaches them.
  std::array<const Command*, kSpellingCount> rows{};
};

constexpr OpcodeIndex build_opcode_index() {
  OpcodeIndex index;
  std::size_t next = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    index.first_row[code] = static_cast<std::uint8_t>(next);
    // The whole table is searched for each opcode, so the rows of one opcode keep the order they
    // have in the table, even where they do not stand together there. A row matches one code at
    // most, so `next` cannot run past the array.
    for (const Command& command : kCommands) {
      if (opcode(command.id) == code && opens_own_record(command)) {
        index.rows[next++] = &command;
      }
    }
  }
  // Closes the range of opcode 255; commands_with_opcode reads the entry behind the requested one.
  index.first_row[256] = static_cast<std::uint8_t>(next);
  return index;
}

constexpr OpcodeIndex kOpcodeIndex = build_opcode_index();

// A counting sort by bucket: it counts the spellings in each bucket, turns the counts into start
// places and then puts each row into its bucket's range. A lookup then needs to compare only the
// few spellings of one bucket and not the whole table.
constexpr SpellingIndex build_spelling_index() {
  SpellingIndex index;
  // One slot more than there are buckets, because spelling_bucket returns kSpellingBuckets for a
  // spelling that fits none. Such a row would be counted in the extra slot, and
  // every_spelling_is_indexed then stops the build.
  std::array<std::size_t, kSpellingBuckets + 1> counts{};
  for (const Command& command : kCommands) {
    ++counts[spelling_bucket(command.spelling)];
  }
  std::size_t start = 0;
  // Each start is the sum of the counts before it: counts of 2, 0 and 3 give the starts 0, 2 and
  // 2, and 5 as the closing entry. The loop includes kSpellingBuckets to write that last end.
  for (std::size_t bucket = 0; bucket <= kSpellingBuckets; ++bucket) {
    index.first_row[bucket] = static_cast<std::uint8_t>(start);
    start += counts[bucket];
  }
  std::array<std::size_t, kSpellingBuckets + 1> filled{};
  for (std::size_t row = 0; row < kCommands.size(); ++row) {
    const std::size_t bucket = spelling_bucket(kCommands[row].spelling);
    // `filled` counts the rows already placed in the bucket, so the next one goes right behind
    // them. The rows of a bucket keep the order of the table.
    index.rows[index.first_row[bucket] + filled[bucket]++] = &kCommands[row];
  }
  return index;
}

constexpr bool every_spelling_is_indexed() {
  for (const Command& command : kCommands) {
    // This value means that the spelling has no bucket, so a lookup would never find the command
    // although its row exists. The longest spelling, DELIVERYITEMSUB, has 15 characters and
    // reaches the limit that the assertion's text names.
    if (spelling_bucket(command.spelling) == kSpellingBuckets) {
      return false;
    }
  }
  // Both indexes keep their start places in a std::uint8_t, and the closing entry can equal the
  // number of rows. With 256 rows it would wrap to 0 and leave the last range without a valid end.
  return kCommands.size() <= 255;
}
static_assert(every_spelling_is_indexed(), "spellings are 1 to 15 capitals long, rows are counted in a byte");

}  // namespace

// The span views a constant array with static storage, so it and pointers to its rows stay valid
// for the whole program. Both indexes point at these same rows, which means that a row can be
// recognised by its address.
std::span<const Command> command_table() { return kCommands; }

// Returns an empty span for an opcode that begins no record, such as 21 or 100. For 49 it returns
// MOSAICIN and MOSAICOUT, between which the selector byte decides, but not BG2, whose record
// begins with the same byte. The sum code + 1 is computed as an int, so opcode 255 reaches entry
// 256 and does not wrap to 0.
std::span<const Command* const> commands_with_opcode(std::uint8_t code) {
  return std::span<const Command* const>(kOpcodeIndex.rows.data() + kOpcodeIndex.first_row[code],
                                         kOpcodeIndex.first_row[code + 1] - kOpcodeIndex.first_row[code]);
}

// Stands outside the unnamed namespace, unlike kOpcodeIndex, so that a declaration in a header can
// refer to it. It is constexpr and therefore complete before any code runs, which lets static
// initialisers elsewhere look up commands as well.
constexpr SpellingIndex kSpellingIndex = build_spelling_index();
