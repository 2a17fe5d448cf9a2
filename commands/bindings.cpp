/*
 * Pairs each spelling of the script language with the function that encodes it, and hands that
 * function out for a given command. The pairing is a constant array whose rows run parallel to the
 * command table, so a lookup is a plain index and compares no text. Two checks run while
 * compiling: the first proves that both tables agree row by row, the second builds on it to
 * compare encoders by command number. A mismatch therefore stops the build instead of sending a
 * command to the wrong encoder.
 */
#include "commands/bindings.h"

#include <array>

#include "commands/encoders.h"
#include "language/command_rows.h"

namespace {

struct Binding {
  // Read only by the compile-time check of the order; encoder_of goes by the row number alone.
  std::string_view spelling;
  Encoder encode;
};

// One encoder per row of the command table, in the table's order.
constexpr auto kBindings = std::to_array<Binding>({
    {"NONE", encode_parameterless},
    {"MSG", encode_msg},
    {"NAME", encode_byte_shape},
    {"SELECT", encode_select},
    {"GOTO", encode_goto},
    {"WAIT", encode_wait},
    {"KEYWAIT", encode_byte_shape},
    {"FLAGSET", encode_flag_arithmetic},
    {"FLAGADD", encode_flag_arithmetic},
    {"FLAGSUB", encode_flag_arithmetic},
    {"FLAGMUL", encode_flag_arithmetic},
    {"FLAGDIV", encode_flag_arithmetic},
    {"FLAGMOD", encode_flag_arithmetic},
    {"BG", encode_byte_shape},
    {"ADV", encode_adv},
    {"CHTOPL", encode_chtop},
    {"CHTOPR", encode_chtop},
    {"CHTOPC", encode_chtop},
    {"CHFL", encode_ch},
    {"CHFR", encode_ch},
    {"CHFC", encode_ch},
    {"CHL", encode_ch},
    {"CHR", encode_ch},
    {"CHC", encode_ch},
    {"CHILL", encode_ch},
    {"CHILR", encode_ch},
    {"CHILC", encode_ch},
    {"CHIRL", encode_ch},
    {"CHIRR", encode_ch},
    {"CHIRC", encode_ch},
    {"CHIDL", encode_ch},
    {"CHIDR", encode_ch},
    {"CHIDC", encode_ch},
    {"CHOUTFL", encode_chout},
    {"CHOUTFR", encode_chout},
    {"CHOUTFC", encode_chout},
    {"CHOUTL", encode_chout},
    {"CHOUTR", encode_chout},
    {"CHOUTC", encode_chout},
    {"CHOLL", encode_chout},
    {"CHOLR", encode_chout},
    {"CHOLC", encode_chout},
    {"CHORL", encode_chout},
    {"CHORR", encode_chout},
    {"CHORC", encode_chout},
    {"CHODL", encode_chout},
    {"CHODR", encode_chout},
    {"CHODC", encode_chout},
    {"SHOWWINDOW", encode_showwindow},
    {"MONEY", encode_money},
    {"MONEY2", encode_money},
    {"ITEM", encode_item},
    {"BGM", encode_byte_shape},
    {"BGMSTOP", encode_byte_shape},
    {"SE", encode_byte_shape},
    {"SESTOP", encode_byte_shape},
    {"VOICE", encode_word_shape},
    {"VOICESTOP", encode_parameterless},
    {"OBJSET", encode_objset},
    {"OBJDEL", encode_byte_shape},
    {"AREA", encode_byte_shape},
    {"DATEADD", encode_dateadd},
    {"JOIN", encode_party},
    {"LEAVE", encode_party},
    {"BATTLE", encode_byte_shape},
    {"ALCHEMY", encode_parameterless},
    {"MOVIE", encode_byte_shape},
    {"SHAKE", encode_shake},
    {"FLASH", encode_flash},
    {"FADEIN", encode_fade},
    {"FADEOUT", encode_fade},
    {"MOSAICIN", encode_mosaic},
    {"MOSAICOUT", encode_mosaic},
    {"FRIENDSHIPSET", encode_amount},
    {"FRIENDSHIPADD", encode_amount},
    {"FRIENDSHIPSUB", encode_amount},
    {"TXTDELETE", encode_parameterless},
    {"SKIPSTOP", encode_parameterless},
    {"IF", encode_if},
    {"ENDIF", encode_endif},
    {"DELIVERYSELECT", encode_delivery_select},
    {"DELIVERYITEMSUB", encode_delivery_item_sub},
    {"QUESTSET", encode_quest_rumor},
    {"QUESTCANCEL", encode_quest_rumor},
    {"RUMORSET", encode_quest_rumor},
    {"RUMORCANCEL", encode_quest_rumor},
    {"FQPARAMSET", encode_amount},
    {"FQPARAMADD", encode_amount},
    {"FQPARAMSUB", encode_amount},
    {"BATTLETUTORIAL", encode_parameterless},
    {"CHSCALEL", encode_chscale},
    {"CHSCALER", encode_chscale},
    {"CHSCALEC", encode_chscale},
    {"CHMOVEL", encode_chmove},
    {"CHMOVER", encode_chmove},
    {"CHMOVEC", encode_chmove},
    {"BGBRIGHT", encode_bgbright},
    {"CHBRIGHTL", encode_chbright},
    {"CHBRIGHTR", encode_chbright},
    {"CHBRIGHTC", encode_chbright},
    {"BG2", encode_bg2},
    {"MSGN", encode_msgn},
    {"MINIGAME", encode_byte_shape},
    {"RESULT", encode_parameterless},
    {"MSGCHG", encode_byte_shape},
    {"GCHANCE", encode_parameterless},
    {"SUBTITLE", encode_parameterless},
    {"SUBDISPON", encode_parameterless},
    {"SUBDISPOFF", encode_parameterless},
});

constexpr bool bindings_follow_the_table() {
  // The sizes come first because the loop uses one index for both tables. The array takes its size
  // from its list, so a forgotten or surplus row shows up here.
  if (kBindings.size() != command_rows::kCommands.size()) {
    return false;
  }
  for (std::size_t row = 0; row < kBindings.size(); ++row) {
    // Compares the text, not the address. If MSG and NAME changed places here, row 1 would hold
    // NAME against the table's MSG and the result would be false.
    if (kBindings[row].spelling != command_rows::kCommands[row].spelling) {
      return false;
    }
  }
  return true;
}
// A new command therefore has to be added to both tables at the same position.
static_assert(bindings_follow_the_table(), "every row of the command table has its encoder, in table order");

// The spellings of one command number share their encoder.
constexpr bool families_share_their_encoder() {
  for (std::size_t a = 0; a < kBindings.size(); ++a) {
    for (std::size_t b = 0; b < kBindings.size(); ++b) {
      // Row a of one table stands for row a of the other only because the check above holds. The
      // rule runs one way: FADEIN and FADEOUT, both written as 48, must have the same encoder,
      // while QUESTSET (57) and QUESTCANCEL (58) may share one although their numbers differ.
      if (command_rows::kCommands[a].id == command_rows::kCommands[b].id &&
          kBindings[a].encode != kBindings[b].encode) {
        return false;
      }
    }
  }
  return true;
}
static_assert(families_share_their_encoder(), "the spellings of one command number share their encoder");

}  // namespace

// The index is not tested here, so row_of must give a row below the table's size. Every row names
// a function, so the pointer returned is not null.
Encoder encoder_of(const Command& command) { return kBindings[row_of(command)].encode; }
