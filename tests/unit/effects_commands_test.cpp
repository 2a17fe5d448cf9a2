// Sound, movie and screen-effect commands.

#include <gtest/gtest.h>

#include "support/encoder_cases.h"

namespace {

using enum Mode;
using enum StartLine;

// The one-number commands: a first digit and a value up to 255.
TEST(SingleNumber, Valid) {
  struct Command {
    Family family;
    // Each row must fill all three places, as a shorter one would leave a default-built case in
    // the array.
    Accepted cases[3];
  };
  // Reading stops at the first character that is no digit, so "7abc" gives 07 and "SE 1, 2" gives
  // 01. The MOVIE cases run after ADV, without which the command is refused.
  constexpr Command kCommands[] = {
      {{"スクリプト命令　BGM\n", 31}, {{"BGM 0", "20 00"}, {"BGM 255", "20 FF"}, {"BGM 7abc", "20 07"}}},
      {{"スクリプト命令　BGMSTOP\n", 32},
       {{"BGMSTOP 3", "21 03"}, {"BGMSTOP 255", "21 FF"}, {"BGMSTOP 0", "21 00"}}},
      {{"スクリプト命令　SE\n", 33}, {{"SE 12", "22 0C"}, {"SE 255", "22 FF"}, {"SE 1, 2", "22 01"}}},
      {{"スクリプト命令　SESTOP\n", 34},
       {{"SESTOP 1", "23 01"}, {"SESTOP 255", "23 FF"}, {"SESTOP 0", "23 00"}}},
      {{"スクリプト命令　MOVIE\n", 44},
       {{"MOVIE 3", "2D 03", after_adv}, {"MOVIE 255", "2D FF", after_adv}, {"MOVIE 0", "2D 00", after_adv}}},
  };
  for (const Command& command : kCommands) {
    expect_accepted(command.family, command.cases);
  }
}

TEST(SingleNumber, Invalid) {
  struct Command {
    Family family;
    Refused cases[4];
  };
  // A value above 255 gives 237 for all five commands, while a missing number or a sign gives the
  // command's own code, even for "-0". 99999999999 matters because its low byte is 255: a value
  // cut to one byte before the test would pass.
  constexpr Command kCommands[] = {
      {{"スクリプト命令　BGM\n", 31},
       {{"BGM 256", 237}, {"BGM 99999999999", 237}, {"BGM -1", 169}, {"BGM", 169}}},
      {{"スクリプト命令　BGMSTOP\n", 32},
       {{"BGMSTOP 256", 237}, {"BGMSTOP x", 170}, {"BGMSTOP", 170}, {"BGMSTOP +1", 170}}},
      {{"スクリプト命令　SE\n", 33}, {{"SE 256", 237}, {"SE x", 171}, {"SE", 171}, {"SE -0", 171}}},
      {{"スクリプト命令　SESTOP\n", 34},
       {{"SESTOP 256", 237}, {"SESTOP x", 172}, {"SESTOP", 172}, {"SESTOP ,1", 172}}},
      // MOVIE tests ADV mode before its number.
      {{"スクリプト命令　MOVIE\n", 44},
       {{"MOVIE 3", 152, logged, before_adv},
        {"MOVIE x", 152, logged, before_adv},
        {"MOVIE x", 184, logged, after_adv},
        {"MOVIE 256", 237, logged, after_adv}}},
  };
  for (const Command& command : kCommands) {
    expect_refused(command.family, command.cases);
  }
}

constexpr Family kVoice{"スクリプト命令　VOICE\n", 35};

TEST(Voice, Valid) {
  // The number takes two bytes, the low one first: 300 is 012C in hex and is written 2C 01.
  constexpr Accepted kCases[] = {
      {"VOICE 0", "24 00 00"},
      {"VOICE 300", "24 2C 01"},
      {"VOICE 65535", "24 FF FF"},
  };
  expect_accepted(kVoice, kCases);
}

TEST(Voice, Invalid) {
  // The limit here is 65535, with a code of its own, 238, in place of the 237 of the one-byte
  // commands.
  constexpr Refused kCases[] = {
      {"VOICE 65536", 238}, {"VOICE 99999999999", 238}, {"VOICE x", 173}, {"VOICE -1", 173}, {"VOICE", 173},
  };
  expect_refused(kVoice, kCases);
}

TEST(VoiceStop, IgnoresWhatFollows) {
  // The command takes no number, so the 5 leaves no byte behind and is no fault.
  constexpr Accepted kCases[] = {
      {"VOICESTOP", "25"},
      {"VOICESTOP 5", "25"},
  };
  expect_accepted({"スクリプト命令　VOICESTOP\n", 36}, kCases);
}

constexpr Family kShake{"スクリプト命令　SHAKE\n", 45};

TEST(Shake, Valid) {
  // Blanks before a comma and letters after the digits are skipped: "3 ,1x ,2y" gives 03 01 02. 5
  // is the highest first number that is accepted.
  constexpr Accepted kCases[] = {
      {"SHAKE 5, 10, 20", "2E 05 0A 14", after_adv},
      {"SHAKE 0,255,255", "2E 00 FF FF", after_adv},
      {"SHAKE 3 ,1x ,2y", "2E 03 01 02", after_adv},
  };
  expect_accepted(kShake, kCases);
}

TEST(Shake, Invalid) {
  // The cases pin the order of the tests. "SHAKE 1, 256" gives 188 and not 185, so the second
  // number's limit is tested before the next comma is looked for. A comma or number on the next
  // line does not count. Faults in the parameters are not logged; the ADV test and the late
  // refusal of the first number are.
  constexpr Refused kCases[] = {
      {"SHAKE 6, 1, 1", 187, not_logged, after_adv},
      {"SHAKE 6, 1, 1", 187, not_logged, before_adv},  // ADV mode is tested after the parameters
      {"SHAKE 1, 2", 185, not_logged, before_adv},
      {"SHAKE 1", 185, not_logged, after_adv},
      {"SHAKE 1, 2\nSHAKE 1, 2, 3", 185, not_logged, after_adv},
      {"SHAKE 1, x, 1", 186, not_logged, after_adv},
      {"SHAKE 1, 2, -3", 186, not_logged, after_adv},
      {"SHAKE 1, 2,\n3", 186, not_logged, after_adv},
      // Each of the second and third is tested against 255 as soon as it is read.
      {"SHAKE 1, 256, 1", 188, not_logged, after_adv},
      {"SHAKE 1, 256", 188, not_logged, after_adv},
      {"SHAKE 1, 1, 256", 189, not_logged, after_adv},
      {"SHAKE 5, 10, 20", 152, logged, before_adv},
      // A negative first number passes its range test; its first byte is refused last.
      {"SHAKE -1, 2, 3", 152, logged, before_adv},
      {"SHAKE -1, 2, 3", 186, logged, after_adv},
      {"SHAKE x, 2, 3", 186, logged, after_adv},
  };
  expect_refused(kShake, kCases);
}

constexpr Family kFlash{"スクリプト命令　FLASH\n", 46};

TEST(Flash, Valid) {
  // Twice the first number must be less than six times the second. The cases sit close to that
  // limit: 86 is the smallest second number that lets 255 through.
  constexpr Accepted kCases[] = {
      {"FLASH 2, 1", "2F 02 01"},  // 4 < 6
      {"FLASH 0, 1", "2F 00 01"},    {"FLASH 2 , 1", "2F 02 01"},
      {"FLASH 2, 257", "2F 02 01"},   // the second counts with its low 8 bits
      {"FLASH 255, 86", "2F FF 56"},  // 510 < 516
  };
  expect_accepted(kFlash, kCases);
}

TEST(Flash, Invalid) {
  // For 300 the comparison uses 44: with 10 it is 88 < 60 and fails with 192, with 20 it is 88 <
  // 120 and passes, so the test against 255 refuses it with 237. 256 counts as 0 and gets past the
  // comparison in the same way.
  constexpr Refused kCases[] = {
      {"FLASH 3, 1", 192, not_logged},  // 6 < 6 fails
      {"FLASH 0, 0", 192, not_logged},
      {"FLASH 255, 85", 192, not_logged},  // 510 < 510 fails
      {"FLASH 2, 256", 192, not_logged},   // the low 8 bits of 256 are 0
      // The comparison takes the first number's low 8 bits (44 for 300); only then is it tested
      // against 255.
      {"FLASH 300, 10", 192, not_logged},
      {"FLASH 300, 20", 237, logged},
      {"FLASH 256, 1", 237, logged},
      {"FLASH 2 1", 190, not_logged},
      {"FLASH 2\nFLASH 2, 1", 190, not_logged},
      {"FLASH 2, -1", 191, not_logged},
      {"FLASH 2,\n1", 191, not_logged},
      {"FLASH x, 1", 191, logged},  // counts as 0 in the comparison, refused by the append
  };
  expect_refused(kFlash, kCases);
}

// One family serves both FADEIN and FADEOUT, which share their codes and first byte.
constexpr Family kFade{"スクリプト命令　FADE\n", 47};

TEST(Fade, Valid) {
  // The second byte holds direction and first number together: FADEIN adds 2, so 1 gives 03 and 0
  // gives 02, while FADEOUT writes the number as it is. The other two numbers have no upper limit
  // here and keep their low 8 bits: 300 becomes 2C and 256 becomes 00.
  constexpr Accepted kCases[] = {
      {"FADEIN 1, 30, 0", "30 03 1E 00"},
      {"FADEIN 0, 255, 256", "30 02 FF 00"},
      {"FADEOUT 1, 30, 0", "30 01 1E 00"},
      {"FADEOUT 0,300,2", "30 00 2C 02"},
  };
  expect_accepted(kFade, kCases);
}

TEST(Fade, Invalid) {
  // The order is range (195), commas (193), later numbers (194), then the first number. A bad
  // first number shares 194 with the later ones, so only the logged flag tells the two refusals
  // apart.
  constexpr Refused kCases[] = {
      {"FADEIN 2, 1, 1", 195, not_logged},
      {"FADEOUT 2", 195, not_logged},  // the range comes before the commas
      {"FADEIN 1, 30", 193, not_logged},
      {"FADEIN 1, 30\nFADEIN 1, 30, 0", 193, not_logged},
      {"FADEOUT 1 30 0", 193, not_logged},
      {"FADEOUT 1, x, 0", 194, not_logged},
      {"FADEOUT 1, 30, x", 194, not_logged},
      {"FADEIN 1, 30,\n0", 194, not_logged},
      // The first number's first byte is tested last.
      {"FADEIN x, 30, 0", 194, logged},
      {"FADEIN -1, 30, 0", 194, logged},
  };
  expect_refused(kFade, kCases);
}

constexpr Family kMosaic{"スクリプト命令　MOSAIC\n", 48};

TEST(Mosaic, Valid) {
  // The direction has a byte of its own, 01 for MOSAICIN and 00 for MOSAICOUT, ahead of both
  // numbers. The second number is cut to its low 8 bits, so 300 gives 2C.
  constexpr Accepted kCases[] = {
      {"MOSAICIN 4, 2", "31 01 04 02", after_adv},
      {"MOSAICOUT 4, 2", "31 00 04 02", after_adv},
      {"MOSAICIN 255, 300", "31 01 FF 2C", after_adv},
  };
  expect_accepted(kMosaic, kCases);
}

TEST(Mosaic, Invalid) {
  // The first number is judged last: "MOSAICOUT x, 2" gives 152 before ADV and 197 only after it.
  // Unlike the second, it is held to 255, so 256 gives 237 instead of being cut to 0.
  constexpr Refused kCases[] = {
      {"MOSAICIN 4, x", 197, not_logged, after_adv},
      {"MOSAICIN 4,\n2", 197, not_logged, after_adv},
      {"MOSAICIN 4", 196, not_logged, after_adv},
      {"MOSAICOUT 4", 196, not_logged, before_adv},  // ADV mode is tested after the parameters
      {"MOSAICIN 4, 2", 152, logged, before_adv},
      {"MOSAICOUT x, 2", 152, logged, before_adv},
      {"MOSAICOUT x, 2", 197, logged, after_adv},
      {"MOSAICIN 256, 2", 237, logged, after_adv},
  };
  expect_refused(kMosaic, kCases);
}

}  // namespace
