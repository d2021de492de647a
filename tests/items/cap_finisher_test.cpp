// Finisher, feed and bin rules: the staple and punch matrices of every family over both tray
// orientations and both image orientations, the set and size rules, the feed edge with two
// families installed, R, the trays behind the bins and the automatic selection list.
#include "common/items/cap_finisher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/items/cap_feed.h"
#include "common/items/itm_ids.h"
#include "tests/items/rules_context.h"

namespace {

using rules_test::RulesContext;

// One row covers a family at one paper size. The bits are item ids to set to 1. Each expected
// string has twelve characters, one for each code in kStapleCodes or, for a PunchRow, kPunchCodes,
// in the order of that array; 1 means the rule allows the position.
struct StapleRow {
  CapFamily family;
  std::vector<uint32_t> bits;
  int16_t size;
  // The index is tray orientation times two plus R, which Matrix takes apart again, so the four
  // strings can't be reordered on their own.
  const char* expected[4];  // (tray orientation, R) = (0,0) (0,1) (1,0) (1,1)
};
using PunchRow = StapleRow;

// The digit at the end of the set columns is the tray orientation. In the table PortSet is 1 only
// for tray orientation 0 and LandSet only for 1, so a row such as 1, 0, 0, 1 says that both ways
// of loading the paper work.
struct SetRow {
  CapFamily family;
  int16_t size;
  // A -1 means that the rule isn't asked for that family, which is the case for Fin1000, FinBF,
  // Type14 and Type15. The two punch columns are independent: FinMF at size 512 expects 0 for the
  // punch size and 1 for naeu.
  int portSet0, portSet1, landSet0, landSet1, stapleSize, punchSize, naeu;  // -1: no rule
};

// The name only labels failures; the bits decide what is installed. The orientation is the
// dmOrientation value 1 or 2, not R, and it matters to the edge: with FinMF and Fin100 at size 9,
// staple 0x21 gives edge 1 for orientation 1 and edge 2 for orientation 2.
struct FeedRow {
  const char* name;
  std::vector<uint32_t> bits;
  int16_t size;
  // Where a function is switched off, the table gives it code 0x00.
  int orientation, stapleOn, staple, punchOn, punch;
  int16_t edge;
};

// Staple matrix: family, its bit, S, then codes for (o,R) = (0,0) (0,1) (1,0) (1,1).
const StapleRow kStapleRows[] = {
    {kCapFin2000Or3000,
     {10058},
     9,
     {"001110111000", "110001110110", "110001110110", "001110111000"}},
    {kCapFin2000Or3000,
     {10058},
     8,
     {"001110111000", "110001110110", "110001110110", "001110111000"}},
    {kCapFin2000Or3000,
     {10058},
     13,
     {"001110111000", "110001110110", "110001110110", "001110111000"}},
    {kCapFin1000, {10049}, 9, {"000010000000", "000001000000", "000001000000", "000010000000"}},
    {kCapFin1000, {10049}, 8, {"000010000000", "000001000000", "000001000000", "000010000000"}},
    {kCapFin1000, {10049}, 13, {"000010000000", "000001000000", "000001000000", "000010000000"}},
    {kCapFinBF, {10059}, 9, {"000011000001", "000011000001", "000011000110", "000011001000"}},
    {kCapFinBF, {10059}, 8, {"000011001001", "000011000111", "000000000000", "000000000000"}},
    {kCapFinBF, {10059}, 13, {"000000000000", "000000000000", "000011000110", "000011001000"}},
    {kCapType14, {10060}, 9, {"000000100000", "000000010000", "000000010000", "000000100000"}},
    {kCapType14, {10060}, 8, {"000000100000", "000000010000", "000000010000", "000000100000"}},
    {kCapType14, {10060}, 13, {"000000000000", "000000000000", "000000010000", "000000100000"}},
    {kCapType15, {10061}, 9, {"000000111000", "000000110110", "000000110110", "000000111000"}},
    {kCapType15, {10061}, 8, {"000000111000", "000000110110", "000000110110", "000000111000"}},
    {kCapType15, {10061}, 13, {"000000111000", "000000110110", "000000110110", "000000111000"}},
    {kCapFinMF, {10082}, 9, {"000010111001", "000001110111", "000001110110", "000010111000"}},
    {kCapFinMF, {10082}, 8, {"000010111001", "000001110111", "000001110110", "000010111000"}},
    {kCapFinMF, {10082}, 13, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapModelFin, {10090}, 9, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapModelFin, {10090}, 8, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapModelFin, {10090}, 13, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFin50, {10083}, 9, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFin50, {10083}, 8, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFin50, {10083}, 13, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFin100, {10084}, 9, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFin100, {10084}, 8, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFin100, {10084}, 13, {"000010111000", "000001110110", "000001110110", "000010111000"}},
    {kCapFinDom, {10103}, 9, {"000010111001", "000001110111", "000001110110", "000010111000"}},
    {kCapFinDom, {10103}, 8, {"000010111001", "000001110111", "000001110110", "000010111000"}},
    {kCapFinDom, {10103}, 13, {"000000000000", "000000000000", "000001110110", "000010111000"}},
    {kCapFin1Dom, {10102}, 9, {"000010111001", "000001110111", "000001110110", "000010111000"}},
    {kCapFin1Dom, {10102}, 8, {"000010111001", "000001110111", "000001110110", "000010111000"}},
    {kCapFin1Dom, {10102}, 13, {"000010111000", "000001110110", "000001110110", "000010111000"}},
};
// Set and size rules: PortSet o=0/1, LandSet o=0/1, StapleSupportSize, PunchSupportSize, NAEU (-1:
// none).
const SetRow kSetRows[] = {
    {kCapFin2000Or3000, 9, 1, 0, 0, 1, 1, 1, 0},  {kCapFin2000Or3000, 8, 1, 0, 0, 0, 1, 1, 1},
    {kCapFin2000Or3000, 13, 1, 0, 0, 1, 1, 1, 0}, {kCapFin2000Or3000, 11, 1, 0, 0, 1, 0, 1, 0},
    {kCapFin2000Or3000, 6, 1, 0, 0, 1, 0, 1, 0},  {kCapFin2000Or3000, 512, 0, 0, 0, 0, 0, 0, 1},
    {kCapFin2000Or3000, 93, 1, 0, 0, 1, 1, 1, 0}, {kCapFin1000, 9, 1, 0, 0, 1, 1, -1, -1},
    {kCapFin1000, 8, 1, 0, 0, 0, 1, -1, -1},      {kCapFin1000, 13, 1, 0, 0, 1, 1, -1, -1},
    {kCapFin1000, 11, 0, 0, 0, 0, 0, -1, -1},     {kCapFin1000, 6, 0, 0, 0, 0, 0, -1, -1},
    {kCapFin1000, 512, 0, 0, 0, 0, 0, -1, -1},    {kCapFin1000, 93, 1, 0, 0, 1, 1, -1, -1},
    {kCapFinBF, 9, 0, 0, 0, 1, 1, -1, -1},        {kCapFinBF, 8, 1, 0, 0, 0, 1, -1, -1},
    {kCapFinBF, 13, 0, 0, 0, 1, 0, -1, -1},       {kCapFinBF, 11, 0, 0, 0, 0, 0, -1, -1},
    {kCapFinBF, 6, 0, 0, 0, 0, 0, -1, -1},        {kCapFinBF, 512, 1, 0, 0, 0, 0, -1, -1},
    {kCapFinBF, 93, 0, 0, 0, 0, 0, -1, -1},       {kCapType14, 9, 1, 0, 0, 1, 1, -1, -1},
    {kCapType14, 8, 1, 0, 0, 0, 1, -1, -1},       {kCapType14, 13, 0, 0, 0, 1, 1, -1, -1},
    {kCapType14, 11, 0, 0, 0, 0, 0, -1, -1},      {kCapType14, 6, 0, 0, 0, 0, 0, -1, -1},
    {kCapType14, 512, 0, 0, 0, 0, 0, -1, -1},     {kCapType14, 93, 0, 0, 0, 1, 1, -1, -1},
    {kCapType15, 9, 1, 0, 0, 1, 1, -1, -1},       {kCapType15, 8, 1, 0, 0, 0, 1, -1, -1},
    {kCapType15, 13, 1, 0, 0, 1, 1, -1, -1},      {kCapType15, 11, 0, 0, 0, 0, 0, -1, -1},
    {kCapType15, 6, 0, 0, 0, 0, 0, -1, -1},       {kCapType15, 512, 1, 0, 0, 0, 1, -1, -1},
    {kCapType15, 93, 1, 0, 0, 1, 1, -1, -1},      {kCapFinMF, 9, 1, 0, 0, 1, 1, 1, 0},
    {kCapFinMF, 8, 1, 0, 0, 0, 1, 1, 1},          {kCapFinMF, 13, 1, 0, 0, 1, 1, 1, 0},
    {kCapFinMF, 11, 1, 0, 0, 1, 0, 1, 0},         {kCapFinMF, 6, 1, 0, 0, 1, 0, 1, 0},
    {kCapFinMF, 512, 0, 0, 0, 0, 0, 0, 1},        {kCapFinMF, 93, 1, 0, 0, 1, 1, 1, 0},
    {kCapModelFin, 9, 1, 0, 0, 1, 1, 1, 0},       {kCapModelFin, 8, 1, 0, 0, 0, 1, 1, 1},
    {kCapModelFin, 13, 1, 0, 0, 1, 1, 1, 0},      {kCapModelFin, 11, 1, 0, 0, 1, 0, 1, 0},
    {kCapModelFin, 6, 1, 0, 0, 1, 0, 1, 0},       {kCapModelFin, 512, 0, 0, 0, 0, 0, 0, 1},
    {kCapModelFin, 93, 1, 0, 0, 1, 1, 1, 0},      {kCapFin50, 9, 1, 0, 0, 1, 1, 1, 0},
    {kCapFin50, 8, 1, 0, 0, 0, 1, 1, 1},          {kCapFin50, 13, 1, 0, 0, 1, 1, 1, 0},
    {kCapFin50, 11, 1, 0, 0, 1, 0, 1, 0},         {kCapFin50, 6, 1, 0, 0, 1, 0, 1, 0},
    {kCapFin50, 512, 0, 0, 0, 0, 0, 0, 1},        {kCapFin50, 93, 1, 0, 0, 1, 1, 1, 0},
    {kCapFin100, 9, 1, 0, 0, 1, 1, 1, 0},         {kCapFin100, 8, 1, 0, 0, 0, 1, 1, 1},
    {kCapFin100, 13, 1, 0, 0, 1, 1, 1, 0},        {kCapFin100, 11, 1, 0, 0, 1, 0, 1, 0},
    {kCapFin100, 6, 1, 0, 0, 1, 0, 1, 0},         {kCapFin100, 512, 0, 0, 0, 0, 0, 0, 1},
    {kCapFin100, 93, 1, 0, 0, 1, 1, 1, 0},        {kCapFinDom, 9, 1, 0, 0, 1, 1, 1, 0},
    {kCapFinDom, 8, 1, 0, 0, 0, 1, 1, 1},         {kCapFinDom, 13, 1, 0, 0, 1, 1, 1, 0},
    {kCapFinDom, 11, 0, 0, 0, 0, 0, 0, 1},        {kCapFinDom, 6, 1, 0, 0, 1, 0, 1, 1},
    {kCapFinDom, 512, 0, 0, 0, 0, 0, 0, 1},       {kCapFinDom, 93, 0, 0, 0, 0, 0, 0, 0},
    {kCapFin1Dom, 9, 1, 0, 0, 1, 1, 1, 0},        {kCapFin1Dom, 8, 1, 0, 0, 0, 1, 1, 1},
    {kCapFin1Dom, 13, 1, 0, 0, 1, 1, 1, 0},       {kCapFin1Dom, 11, 1, 0, 0, 1, 0, 1, 0},
    {kCapFin1Dom, 6, 1, 0, 0, 1, 0, 1, 0},        {kCapFin1Dom, 512, 1, 0, 0, 0, 1, 1, 1},
    {kCapFin1Dom, 93, 0, 0, 0, 0, 0, 0, 1},
};
// Punch matrix: family, bits set, S, codes 01 02 03 11 12 13 21 22 23 31 32 33 per (o,R).
const PunchRow kPunchRows[] = {
    {kCapFin2000Or3000,
     {10058},
     9,
     {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin2000Or3000,
     {10058},
     6,
     {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin2000Or3000,
     {10058},
     12,
     {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin2000Or3000,
     {10074},
     9,
     {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin2000Or3000,
     {10074},
     6,
     {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin2000Or3000,
     {10074},
     12,
     {"100100000000", "011011000000", "011011000000", "100100000000"}},
    {kCapFin2000Or3000,
     {10075},
     9,
     {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin2000Or3000,
     {10075},
     6,
     {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin2000Or3000,
     {10075},
     12,
     {"100000100000", "011000011000", "011000011000", "100000100000"}},
    {kCapFin2000Or3000,
     {10076},
     9,
     {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin2000Or3000,
     {10076},
     6,
     {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin2000Or3000,
     {10076},
     12,
     {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin2000Or3000,
     {10050, 10080},
     9,
     {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin2000Or3000,
     {10050, 10080},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin2000Or3000,
     {10050, 10080},
     12,
     {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin2000Or3000,
     {10080},
     9,
     {"000000000000", "000000000000", "000011000000", "000100000000"}},
    {kCapFin2000Or3000,
     {10080},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin2000Or3000,
     {10080},
     12,
     {"000100000000", "000011000000", "000011000000", "000100000000"}},
    {kCapFin2000Or3000,
     {10074, 10077},
     9,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin2000Or3000,
     {10074, 10077},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin2000Or3000,
     {10074, 10077},
     12,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinMF, {10082}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinMF, {10082}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinMF, {10082}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinMF, {10086}, 9, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFinMF, {10086}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinMF, {10086}, 12, {"100100000000", "011011000000", "011011000000", "100100000000"}},
    {kCapFinMF, {10087}, 9, {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFinMF, {10087}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinMF, {10087}, 12, {"100000100000", "011000011000", "011000011000", "100000100000"}},
    {kCapFinMF, {10088}, 9, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFinMF, {10088}, 6, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFinMF, {10088}, 12, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFinMF,
     {10086, 10089},
     9,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinMF,
     {10086, 10089},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinMF,
     {10086, 10089},
     12,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapModelFin, {10090}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapModelFin, {10090}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapModelFin, {10090}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapModelFin, {10092}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapModelFin, {10092}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapModelFin, {10092}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapModelFin, {10091}, 9, {"000000000000", "000000000000", "000011000000", "000100000000"}},
    {kCapModelFin, {10091}, 6, {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapModelFin, {10091}, 12, {"000100000000", "000011000000", "000011000000", "000100000000"}},
    {kCapModelFin, {10093}, 9, {"000000000000", "000000000000", "000000011000", "000000100000"}},
    {kCapModelFin, {10093}, 6, {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapModelFin, {10093}, 12, {"000000000000", "000000000000", "000000011000", "000000100000"}},
    {kCapFin50, {10083}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin50, {10083}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin50, {10083}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin50, {10090}, 9, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin50, {10090}, 6, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin50, {10090}, 12, {"100100000000", "011011000000", "011011000000", "100100000000"}},
    {kCapFin50, {10091}, 9, {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin50, {10091}, 6, {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin50, {10091}, 12, {"100000100000", "011000011000", "011000011000", "100000100000"}},
    {kCapFin50, {10092}, 9, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin50, {10092}, 6, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin50, {10092}, 12, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin50,
     {10090, 10093},
     9,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin50,
     {10090, 10093},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin50,
     {10090, 10093},
     12,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin100, {10084}, 9, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin100, {10084}, 6, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin100, {10084}, 12, {"100100000000", "011011000000", "011011000000", "100100000000"}},
    {kCapFin100, {10094}, 9, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin100, {10094}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin100, {10094}, 12, {"100100000000", "011011000000", "011011000000", "100100000000"}},
    {kCapFin100, {10095}, 9, {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin100, {10095}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin100, {10095}, 12, {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin100, {10096}, 9, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin100, {10096}, 6, {"000000000000", "000000000000", "000000000011", "000000000100"}},
    {kCapFin100, {10096}, 12, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin100,
     {10084, 10097},
     9,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin100,
     {10084, 10097},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin100,
     {10084, 10097},
     12,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinDom, {10103}, 9, {"000000000000", "000000000000", "000000011000", "000000100000"}},
    {kCapFinDom, {10103}, 6, {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinDom, {10103}, 12, {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinDom, {10098}, 9, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFinDom, {10098}, 6, {"100100000000", "011011000000", "000000000000", "000000000000"}},
    {kCapFinDom, {10098}, 12, {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinDom, {10099}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinDom, {10099}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinDom, {10099}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinDom, {10100}, 9, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFinDom, {10100}, 6, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFinDom, {10100}, 12, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFinDom, {10102}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinDom, {10102}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinDom, {10102}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFinDom,
     {10098, 10101},
     9,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinDom,
     {10098, 10101},
     6,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFinDom,
     {10098, 10101},
     12,
     {"000000000000", "000000000000", "000000000000", "000000000000"}},
    {kCapFin1Dom, {10102}, 9, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin1Dom, {10102}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin1Dom, {10102}, 12, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin1Dom, {10098}, 9, {"100000000000", "011000000000", "011011000000", "100100000000"}},
    {kCapFin1Dom, {10098}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin1Dom, {10098}, 12, {"100100000000", "011011000000", "011011000000", "100100000000"}},
    {kCapFin1Dom, {10099}, 9, {"100000000000", "011000000000", "011000011000", "100000100000"}},
    {kCapFin1Dom, {10099}, 6, {"100000000000", "011000000000", "011000000000", "100000000000"}},
    {kCapFin1Dom, {10099}, 12, {"100000100000", "011000011000", "011000011000", "100000100000"}},
    {kCapFin1Dom, {10100}, 9, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin1Dom, {10100}, 6, {"000000000100", "000000000011", "000000000011", "000000000100"}},
    {kCapFin1Dom, {10100}, 12, {"000000000100", "000000000011", "000000000011", "000000000100"}},
};
// Feed edge: installed bits, S, dmOrientation, staple on, staple code, punch on, punch code, edge.
const FeedRow kFeedRows[] = {
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 0, 0x00, 0, 0x00, 3},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 1, 0x21, 0, 0x00, 1},
    {"FinMF+Fin100", {10082, 10084}, 9, 2, 1, 0x21, 0, 0x00, 2},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 1, 0x42, 0, 0x00, 2},
    {"FinMF+Fin100", {10082, 10084}, 9, 2, 1, 0x42, 0, 0x00, 1},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 1, 0x31, 0, 0x00, 3},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 1, 0x44, 0, 0x00, 1},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 1, 0x01, 0, 0x00, 0},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 1, 0x44, 1, 0x42, 1},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 0, 0x00, 1, 0x01, 1},
    {"FinMF+Fin100", {10082, 10084}, 9, 2, 0, 0x00, 1, 0x01, 2},
    {"FinMF+Fin100", {10082, 10084}, 9, 1, 0, 0x00, 1, 0x12, 2},
    {"FinMF+Fin100", {10082, 10084}, 9, 2, 0, 0x00, 1, 0x12, 1},
    {"FinMF+Fin100 + FIN1NoPunch 10089", {10082, 10084, 10089}, 9, 1, 1, 0x41, 1, 0x02, 1},
    {"FinMF+Fin100 (no no-punch bit)", {10082, 10084}, 9, 1, 1, 0x41, 1, 0x02, 2},
    {"FinMF+Fin100", {10082, 10084}, 70, 1, 1, 0x41, 0, 0x00, 0},
    {"FinMF+Fin100", {10082, 10084}, 11, 1, 1, 0x41, 0, 0x00, 1},
    {"Fin100 only (0x42 quirk)", {10084}, 9, 2, 1, 0x41, 1, 0x42, 1},
    {"FinMF+Fin100 (FinMF decides, no quirk)", {10082, 10084}, 9, 2, 1, 0x41, 1, 0x42, 2},
    {"Fin100 only", {10084}, 9, 2, 0, 0x00, 1, 0x42, 1},
    {"Fin100 only", {10084}, 9, 1, 0, 0x00, 1, 0x41, 3},
    {"Fin100 only FIN3NoPunch", {10084, 10097}, 9, 1, 0, 0x00, 1, 0x42, 3},
    {"Fin2000+FinMF", {10058, 10082}, 9, 1, 1, 0x44, 0, 0x00, 0},
    {"Fin2000+FinMF", {10058, 10082}, 9, 1, 1, 0x31, 0, 0x00, 3},
    {"Fin2000+FinMF", {10058, 10082}, 6, 1, 1, 0x41, 0, 0x00, 1},
    {"Fin3000+FinMF", {10050, 10082}, 6, 1, 1, 0x41, 0, 0x00, 0},
    {"FIN2NA (ModelFin+Fin50)", {10090}, 9, 1, 0, 0x00, 1, 0x31, 3},
    {"FIN2NA (ModelFin+Fin50)", {10090}, 9, 2, 0, 0x00, 1, 0x32, 3},
    {"FIN2NA (ModelFin+Fin50)", {10090}, 9, 1, 0, 0x00, 1, 0x21, 1},
    {"FIN2NA + FIN2NoPunch", {10090, 10093}, 9, 1, 0, 0x00, 1, 0x01, 1},
    {"FIN2NA + FIN3NoPunch", {10090, 10097}, 9, 1, 0, 0x00, 1, 0x01, 3},
    {"FIN2NA", {10090}, 9, 1, 1, 0x44, 0, 0x00, 1},
    {"Fin50 only", {10083}, 9, 1, 1, 0x44, 0, 0x00, 0},
    {"FinBF+Type15", {10059, 10061}, 9, 1, 1, 0x21, 0, 0x00, 3},
    {"FinBF+Type15", {10059, 10061}, 9, 2, 1, 0x44, 0, 0x00, 1},
    {"FinBF+Type15", {10059, 10061}, 13, 1, 1, 0x21, 0, 0x00, 0},
    {"Type14+Type15", {10060, 10061}, 9, 1, 1, 0x31, 0, 0x00, 1},
    {"Type14+Type15", {10060, 10061}, 9, 2, 1, 0x31, 0, 0x00, 2},
    {"Type14+Type15", {10060, 10061}, 9, 1, 1, 0x41, 0, 0x00, 0},
    {"Fin1000+FinMF", {10049, 10082}, 9, 1, 1, 0x41, 1, 0x01, 0},
    {"Fin1000+FinMF", {10049, 10082}, 9, 1, 1, 0x21, 1, 0x01, 1},
    {"FinDom(Fin1Dom bit)", {10102}, 9, 1, 1, 0x44, 0, 0x00, 1},
    {"FinDom(Fin1Dom bit)", {10102}, 11, 1, 1, 0x44, 0, 0x00, 0},
    {"none", {0}, 9, 1, 1, 0x41, 0, 0x00, 0},
};

// The order is part of the test data, since character i of an expected string belongs to code i
// here. For example, 000010000000 in the Fin1000 rows has its 1 at index 4 and so allows 0x21
// alone, and 000001000000 allows 0x22 alone. A new code has to go in together with a new column in
// each row and a new loop limit in Matrix.
constexpr uint8_t kStapleCodes[] = {0x01, 0x02, 0x11, 0x12, 0x21, 0x22,
                                    0x31, 0x32, 0x41, 0x42, 0x43, 0x44};
// Read in the same way: 100100000000 allows 0x01 and 0x11, and 011000000000 allows 0x02 and 0x03.
constexpr uint8_t kPunchCodes[] = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13,
                                   0x21, 0x22, 0x23, 0x31, 0x32, 0x33};

// The bit that installs a family in the set-rule table (Fin2Dom installs FinDom alone).
uint32_t FamilyBit(CapFamily f) {
  // Indexed by the family's enum value, so the entries must stay in enum order. Two of these ids
  // install a second family as well: 10090 brings Fin50 along with ModelFin, and 10102 brings
  // FinDom along with Fin1Dom. That doesn't disturb the set rules, which are asked for one named
  // family at a time.
  static const uint32_t kBits[kCapFamilyCount] = {10058, 10049, 10059, 10060, 10061, 10082,
                                                  10090, 10083, 10084, 10103, 10102};
  return kBits[f];
}

// Tray 1 selected, holding the output size with the tray orientation; dmOrientation 1 or 2
// gives R 0 or 1 without N-up or booklets.
void Scenario(RulesContext& c, const std::vector<uint32_t>& bits, int16_t size, int tray_orient,
              int orientation) {
  // An id of 0 is skipped, which lets the feed table write {0} for a row with nothing installed.
  for (uint32_t bit : bits)
    if (bit) c.Set(bit, 1);
  // The same size goes to the output and to tray 1 below, so the selected tray does hold the
  // paper. A test that needs a mismatch has to change tray 1 after this call, as StapleEdgeCases
  // does.
  c.Set(kItmId_vdmOutPaperSize, static_cast<uint16_t>(size));
  // Naming tray 1 directly keeps the other trays out of the answer. Tests of automatic selection
  // overwrite this item afterwards.
  c.Set(kItmId_dmDefaultSource, 1);
  c.Set(kItmId_vdmTray1Paper, static_cast<uint16_t>(size));
  // Orientation and lock items count from 0 while paper items count from 1, so vdmTrayOrient0
  // belongs to vdmTray1Paper, just as vdmTrayOrient27 belongs to tray 28.
  c.Set(kItmId_vdmTrayOrient0, static_cast<uint64_t>(tray_orient));
  c.Set(kItmId_dmOrientation, static_cast<uint64_t>(orientation));
}

// Builds the twelve-character string for one cell by asking the rule once for each code. The
// caller passes the item that holds the code together with the matching code array, and the array
// must have at least twelve entries.
std::string Matrix(const StapleRow& row, int cell, CapFinRule rule, uint32_t code_item,
                   const uint8_t* codes) {
  std::string out;
  for (int i = 0; i < 12; ++i) {
    // A new context for each code, so that nothing the rule or an earlier round stored can affect
    // the next answer.
    RulesContext c;
    // The upper half of the cell number is the tray orientation and the lower half is R. Cell 2,
    // for example, becomes tray orientation 1 with dmOrientation 1, which is R = 0; cell 3 is the
    // same tray with dmOrientation 2, which is R = 1.
    Scenario(c, row.bits, row.size, cell / 2, cell % 2 ? 2 : 1);
    c.Set(code_item, codes[i]);
    // A non-zero answer counts as 1, so this comparison doesn't pin the exact return value.
    out += CapGetFinisherRule(&c.ctx, row.family, rule) ? '1' : '0';
  }
  return out;
}

// Comparing whole strings shows at once which positions differ when a rule changes. The failure
// message reads the first installed bit, so a row in this table needs at least one; rows without a
// bit belong in StapleEdgeCases, whose message leaves it out.
TEST(CapFinisher, StapleMatrix) {
  for (const StapleRow& row : kStapleRows)
    for (int cell = 0; cell < 4; ++cell)
      EXPECT_EQ(Matrix(row, cell, kCapStapleTypeSupport, kItmId_vdmStapleType, kStapleCodes),
                row.expected[cell])
          << "family " << row.family << " bit " << row.bits[0] << " size " << row.size << " cell "
          << cell;
}

// Rows with two bits test how members of one group combine. At size 9, 10074 alone allows 0x01 in
// the first cell, but together with 10077 the whole row turns to zeros. The ids 10089, 10093,
// 10097 and 10101 have the same effect in their families. The sizes used are 9, 6 and 12, not
// those of the staple table.
TEST(CapFinisher, PunchMatrix) {
  for (const PunchRow& row : kPunchRows)
    for (int cell = 0; cell < 4; ++cell)
      EXPECT_EQ(Matrix(row, cell, kCapPunchTypeSupport, kItmId_vdmPunchType, kPunchCodes),
                row.expected[cell])
          << "family " << row.family << " bit " << row.bits[0] << " size " << row.size << " cell "
          << cell;
}

// The middle-staple rule of ModelFin and Fin100 needs FinBF; a family not installed, a size
// no tray holds and a size outside the staple list allow no position.
TEST(CapFinisher, StapleEdgeCases) {
  // The first row differs from the plain ModelFin row only in the added bit 10059. The last
  // character of the first two strings changes from 0 to 1, so code 0x44 becomes allowed for tray
  // orientation 0, and the strings for orientation 1 stay as they were. At size 13 the Fin100 row
  // gains nothing from the extra bit.
  const StapleRow kRows[] = {
      {kCapModelFin,
       {10090, 10059},
       9,
       {"000010111001", "000001110111", "000001110110", "000010111000"}},
      {kCapFin100,
       {10084, 10059},
       9,
       {"000010111001", "000001110111", "000001110110", "000010111000"}},
      {kCapFin100,
       {10084, 10059},
       13,
       {"000010111000", "000001110110", "000001110110", "000010111000"}},
      {kCapFinMF, {}, 9, {"000000000000", "000000000000", "000000000000", "000000000000"}},
      {kCapFinMF, {10082}, 70, {"000000000000", "000000000000", "000000000000", "000000000000"}},
      {kCapFinMF, {10082}, 11, {"000000000000", "000000000000", "000000000000", "000000000000"}},
  };
  for (const StapleRow& row : kRows)
    for (int cell = 0; cell < 4; ++cell)
      EXPECT_EQ(Matrix(row, cell, kCapStapleTypeSupport, kItmId_vdmStapleType, kStapleCodes),
                row.expected[cell])
          << "family " << row.family << " size " << row.size << " cell " << cell;
  // Both families are installed properly here and the paper size is one they staple, so the zeros
  // expected below can only come from the tray.
  for (CapFamily f : {kCapFinMF, kCapFinBF}) {
    for (uint8_t code : kStapleCodes) {
      RulesContext c;
      Scenario(c, {FamilyBit(f), kItmId_vdmOutputOptionTypeFinBF}, 9, 0, 1);
      // Has to follow Scenario, which has just put the output size into tray 1.
      c.Set(kItmId_vdmTray1Paper, 8);  // tray 1 holds A3, the output is A4
      c.Set(kItmId_vdmStapleType, code);
      // The plus sign promotes the code to int; without it the message would print a character
      // instead of a number.
      EXPECT_EQ(CapGetFinisherRule(&c.ctx, f, kCapStapleTypeSupport), 0) << f << " " << +code;
    }
  }
}

// The set rules depend on the tray orientation and are collected for both values before they are
// compared. The size rules are asked only once per row, for orientation 0.
TEST(CapFinisher, SetAndSizeRules) {
  for (const SetRow& row : kSetRows) {
    // The first index is the tray orientation, the second is 0 for PortSet and 1 for LandSet.
    int got[2][2];
    for (int o = 0; o < 2; ++o) {
      RulesContext c;
      Scenario(c, {FamilyBit(row.family)}, row.size, o, 1);
      got[o][0] = CapGetFinisherRule(&c.ctx, row.family, kCapPortSet);
      got[o][1] = CapGetFinisherRule(&c.ctx, row.family, kCapLandSet);
      // The set results of this round are already stored, so leaving here skips only the size
      // rules.
      if (o == 1) continue;
      SCOPED_TRACE(testing::Message() << "family " << row.family << " size " << row.size);
      EXPECT_EQ(CapGetFinisherRule(&c.ctx, row.family, kCapStapleSupportSize), row.stapleSize);
      // A negative entry means there is no rule to ask for, so the call itself is left out and not
      // just the comparison.
      if (row.punchSize >= 0) {
        EXPECT_EQ(CapGetFinisherRule(&c.ctx, row.family, kCapPunchSupportSize), row.punchSize);
      }
      if (row.naeu >= 0) {
        EXPECT_EQ(CapGetFinisherRule(&c.ctx, row.family, kCapNAEUPunchSupportSize), row.naeu);
      }
    }
    // These checks stand outside the scope of the trace above, which is why they print the family
    // and the size themselves.
    EXPECT_EQ(got[0][0], row.portSet0) << row.family << " " << row.size;
    EXPECT_EQ(got[1][0], row.portSet1) << row.family << " " << row.size;
    EXPECT_EQ(got[0][1], row.landSet0) << row.family << " " << row.size;
    EXPECT_EQ(got[1][1], row.landSet1) << row.family << " " << row.size;
  }
}

// Size rules judge the paper alone; set and position rules need the family.
TEST(CapFinisher, NoFamilyInstalled) {
  RulesContext c;
  Scenario(c, {}, 9, 0, 1);
  // Codes that would be allowed if a family were there: FinMF at size 9 accepts both staple 0x41
  // and punch 0x01 in the first cell. The zeros below therefore come from the missing family and
  // not from a bad code.
  c.Set(kItmId_vdmStapleType, 0x41);
  c.Set(kItmId_vdmPunchType, 0x01);
  for (int f = 0; f < kCapFamilyCount; ++f) {
    auto fam = static_cast<CapFamily>(f);
    for (CapFinRule r : {kCapPortSet, kCapLandSet, kCapStapleTypeSupport, kCapPunchTypeSupport})
      EXPECT_EQ(CapGetFinisherRule(&c.ctx, fam, r), 0) << f << " " << r;
  }
  // The same empty setup still gives 1 here. A caller can't take a size rule's yes as a sign that
  // the finisher is present.
  EXPECT_EQ(CapGetFinisherRule(&c.ctx, kCapFin2000Or3000, kCapStapleSupportSize), 1);
  EXPECT_EQ(CapGetFinisherRule(&c.ctx, kCapFin2000Or3000, kCapPunchSupportSize), 1);
}

// Statement punching: FIN1NA loses the landscape-fed three-hole position on Statement only;
// Fin2000/3000 punches Statement only while a Fin2000-group member is set.
TEST(CapFinisher, StatementPunching) {
  // The first two cases differ only in paper size, and the next two only in the installed bit. The
  // last two have no bit at all and show that the member is needed for size 6 but not for size 11.
  const struct {
    std::vector<uint32_t> bits;
    CapFamily family;
    int16_t size;
    CapFinRule rule;
    int nup, expected;
  } kCases[] = {
      {{10086}, kCapFinMF, 6, kCapPunchTypeSupport, 1, 0},
      {{10086}, kCapFinMF, 1, kCapPunchTypeSupport, 1, 1},
      {{10058}, kCapFin2000Or3000, 6, kCapPunchSupportSize, 0, 1},
      {{10050}, kCapFin2000Or3000, 6, kCapPunchSupportSize, 0, 0},
      {{}, kCapFin2000Or3000, 6, kCapPunchSupportSize, 0, 0},
      {{}, kCapFin2000Or3000, 11, kCapPunchSupportSize, 0, 1},
  };
  for (const auto& k : kCases) {
    RulesContext c;
    // Tray orientation 1 with a portrait document. Together with the N-up setting below, the first
    // case lands in the fourth cell of the punch matrix, where 10086 at size 6 expects
    // 100000000000: index 3, code 0x11, is 0. At size 9 the same cell has 1 there.
    Scenario(c, k.bits, k.size, 1, 1);
    c.Set(kItmId_vdmPunchType, 0x11);
    if (k.nup) {  // two pages per sheet: R = 1 with a portrait document
      // The switch and the type are separate items and both are needed to turn R;
      // PrintPaperOrientation shows that an N-up type of 0 leaves R alone even with the switch on.
      c.Set(kItmId_vdmFuncSelectNup, 1);
      c.Set(kItmId_vdmNUPType, 1);
    }
    EXPECT_EQ(CapGetFinisherRule(&c.ctx, k.family, k.rule), k.expected) << k.size;
  }
}

// Each member bit installs exactly the families that list it.
TEST(CapFinisher, GroupTests) {
  // An id may belong to two families: 10090 to 10093 install ModelFin and Fin50, and 10098 to
  // 10102 install FinDom and Fin1Dom. By contrast, 10083 installs only Fin50 and 10103 only
  // FinDom.
  const struct {
    uint32_t bit;
    std::vector<CapFamily> families;
  } kCases[] = {
      {10058, {kCapFin2000Or3000}},
      {10074, {kCapFin2000Or3000}},
      {10075, {kCapFin2000Or3000}},
      {10076, {kCapFin2000Or3000}},
      {10077, {kCapFin2000Or3000}},
      {10050, {kCapFin2000Or3000}},
      {10078, {kCapFin2000Or3000}},
      {10079, {kCapFin2000Or3000}},
      {10080, {kCapFin2000Or3000}},
      {10081, {kCapFin2000Or3000}},
      {10049, {kCapFin1000}},
      {10059, {kCapFinBF}},
      {10060, {kCapType14}},
      {10061, {kCapType15}},
      {10082, {kCapFinMF}},
      {10086, {kCapFinMF}},
      {10087, {kCapFinMF}},
      {10088, {kCapFinMF}},
      {10089, {kCapFinMF}},
      {10090, {kCapModelFin, kCapFin50}},
      {10091, {kCapModelFin, kCapFin50}},
      {10092, {kCapModelFin, kCapFin50}},
      {10093, {kCapModelFin, kCapFin50}},
      {10083, {kCapFin50}},
      {10084, {kCapFin100}},
      {10094, {kCapFin100}},
      {10095, {kCapFin100}},
      {10096, {kCapFin100}},
      {10097, {kCapFin100}},
      {10102, {kCapFinDom, kCapFin1Dom}},
      {10098, {kCapFinDom, kCapFin1Dom}},
      {10099, {kCapFinDom, kCapFin1Dom}},
      {10100, {kCapFinDom, kCapFin1Dom}},
      {10101, {kCapFinDom, kCapFin1Dom}},
      {10103, {kCapFinDom}},
  };
  for (const auto& k : kCases) {
    RulesContext c;
    c.Set(k.bit, 1);
    // Goes through the whole family range, not just the listed ones, so a bit that wrongly
    // installs another family fails as well.
    for (int f = 0; f < kCapFamilyCount; ++f) {
      bool expected = false;
      for (CapFamily e : k.families) expected |= e == f;
      // Compared with exactly 1 or 0, so the function must return a normalised value and not just
      // something non-zero.
      EXPECT_EQ(CapIsFamilyInstalled(&c.ctx, static_cast<CapFamily>(f)), expected ? 1 : 0)
          << k.bit << " family " << f;
    }
  }
}

// Automatic selection ORs the tray orientations of the unlocked trays holding the paper.
TEST(CapFinisher, AutomaticSelectionFeedsBothWays) {
  // Trays 1 and 2 both hold the size-9 paper but lie in different orientations. The two rounds
  // differ only in the lock on tray 2, which shows that a locked tray stops contributing its
  // orientation.
  for (int lockTray2 = 0; lockTray2 < 2; ++lockTray2) {
    RulesContext c;
    Scenario(c, {10082}, 9, 0, 1);
    // Replaces the direct choice of tray 1 that Scenario made, so it must come after that call.
    c.Set(kItmId_dmDefaultSource, kCapBinAuto);
    c.Set(kItmId_vdmTray2Paper, 9);
    c.Set(kItmId_vdmTrayOrient1, 1);
    c.Set(kItmId_vdmTrayLock1, static_cast<uint64_t>(lockTray2));
    // At R = 0 the FinMF row for size 9 allows 0x41 only in the string for tray orientation 0.
    // Tray 1 provides that orientation in both rounds, so the lock makes no difference.
    c.Set(kItmId_vdmStapleType, 0x41);
    EXPECT_EQ(CapGetFinisherRule(&c.ctx, kCapFinMF, kCapStapleTypeSupport), 1);
    c.Set(kItmId_vdmStapleType, 0x42);
    // Code 0x42 is the opposite case: it is allowed at R = 0 only for tray orientation 1, which
    // only tray 2 offers. It passes while tray 2 is unlocked and fails once the lock is set.
    EXPECT_EQ(CapGetFinisherRule(&c.ctx, kCapFinMF, kCapStapleTypeSupport), lockTray2 ? 0 : 1);
  }
}

// The tray orientation stays 0 throughout, so the edge varies only with the bits, the size, the
// document orientation and the finishing codes. Pairs of rows isolate a single cause: with FinMF
// and Fin100, staple 0x41 and punch 0x02 give edge 2, but edge 1 once 10089 is also set.
TEST(CapFeed, FinishFeedEdge) {
  for (const FeedRow& row : kFeedRows) {
    RulesContext c;
    Scenario(c, row.bits, row.size, 0, row.orientation);
    c.Set(kItmId_vdmFuncSelectStaple, static_cast<uint64_t>(row.stapleOn));
    c.Set(kItmId_vdmStapleType, static_cast<uint64_t>(row.staple));
    c.Set(kItmId_vdmFuncSelectPunch, static_cast<uint64_t>(row.punchOn));
    c.Set(kItmId_vdmPunchType, static_cast<uint64_t>(row.punch));
    // An edge of 0 is a real expectation and not a gap in the table. It is what the rows with
    // nothing installed or with size 70 ask for, and also what Fin1000 with FinMF gives for staple
    // 0x41, while 0x21 in the same setup gives 1.
    EXPECT_EQ(CapGetFinishFeedEdge(&c.ctx), row.edge)
        << row.name << " size " << row.size << " staple " << row.staple << " punch " << row.punch;
  }
}

// The expected values fit a simple count of turns. R starts at 0 for dmOrientation 1 and at 1 for
// other values, including 0 and 3. N-up types 1 and 18 turn it over, and so do duplex types 17 and
// 0x16. So orientation 2 with N-up 1 goes from 1 to 0, while types 19 and 33 leave R as it was.
TEST(CapFeed, PrintPaperOrientation) {
  const struct {
    // One duplex value is written in hex: 0x16 is 22, not the 16 of the row before it, and the two
    // expect different results.
    int orientation, nupOn, nupType, duplexOn, duplexType, r;
  } kCases[] = {
      {1, 0, 0, 0, 0, 0},   {2, 0, 0, 0, 0, 1},  {1, 1, 1, 0, 0, 1},  {2, 1, 1, 0, 0, 0},
      {1, 1, 18, 0, 0, 1},  {1, 1, 19, 0, 0, 0}, {1, 1, 33, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
      {1, 0, 0, 1, 17, 1},  {2, 0, 0, 1, 17, 0}, {1, 0, 0, 1, 16, 0}, {1, 0, 0, 1, 0x16, 1},
      {1, 1, 33, 1, 17, 1}, {2, 1, 2, 1, 17, 0}, {0, 0, 0, 0, 0, 1},  {3, 0, 0, 0, 0, 1},
  };
  for (const auto& k : kCases) {
    RulesContext c;
    c.Set(kItmId_dmOrientation, static_cast<uint64_t>(k.orientation));
    c.Set(kItmId_vdmFuncSelectNup, static_cast<uint64_t>(k.nupOn));
    c.Set(kItmId_vdmNUPType, static_cast<uint64_t>(k.nupType));
    c.Set(kItmId_vdmFuncSelectDuplex, static_cast<uint64_t>(k.duplexOn));
    c.Set(kItmId_vdmDuplexType, static_cast<uint64_t>(k.duplexType));
    EXPECT_EQ(CapGetPrintPaperOrient(&c.ctx), k.r)
        << k.orientation << " " << k.nupOn << " " << k.nupType << " " << k.duplexOn << " "
        << k.duplexType;
  }
  // Without a context the function must answer 0 instead of reading through the pointer.
  EXPECT_EQ(CapGetPrintPaperOrient(nullptr), 0);
}

// Automatic selection over the list with locks and source options; bins named directly ignore
// locks and options; the external tray is read but never counts as holding the paper.
TEST(CapFeed, BinsAndAutomaticSelection) {
  // The bits field is a mask of the tray orientations in which the source offers the paper: 1 for
  // orientation 0, 2 for orientation 1 and 3 for both. The h0 and h1 fields ask for the same two
  // facts one by one, so bits must equal h0 + 2 * h1 in each case.
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint64_t>> settings;
    uint16_t source;
    // binSize7 is asked of the automatic bin whatever source the case selects. That is why a
    // directly named tray can have orientation bits and still show 0 here.
    int bits, binSize7, h0, h1;
  };
  // Trays 1 and 2 hold the wanted size 9 in different orientations, tray 1 keeping the unset
  // value. That gives the mask 3 until a lock removes one of them: with tray 2 locked, 1 remains.
  const std::vector<std::pair<uint32_t, uint64_t>> kBase = {{kItmId_vdmTray1Paper, 9},
                                                            {kItmId_vdmTray2Paper, 9},
                                                            {kItmId_vdmTrayOrient1, 1},
                                                            {kItmId_vdmTray3Paper, 8}};
  // Works on a copy, so the cases don't affect one another. Additions go to the end and are
  // applied last, which lets them override a base setting.
  auto with = [&](std::initializer_list<std::pair<uint32_t, uint64_t>> more) {
    auto s = kBase;
    s.insert(s.end(), more);
    return s;
  };
  // Trays 1 and 2 hold another size, leaving the manual tray as the only one with size 9. Its
  // orientation is 1, so the mask is either 2 or 0 and shows directly whether that tray was
  // considered.
  const std::vector<std::pair<uint32_t, uint64_t>> kManual = {{kItmId_vdmTray1Paper, 8},
                                                              {kItmId_vdmTray2Paper, 8},
                                                              {kItmId_vdmTray28PaperManual, 9},
                                                              {kItmId_vdmTrayOrient27, 1}};
  auto manual = [&](std::initializer_list<std::pair<uint32_t, uint64_t>> more) {
    auto s = kManual;
    s.insert(s.end(), more);
    return s;
  };
  // Two cases share their settings and differ only in the source. With the manual tray locked,
  // automatic selection finds nothing, while naming bin 4 still gives the mask 2. The large tray
  // makes the same point about its option: without it automatic selection finds nothing, but
  // source 11 reads the tray anyway.
  const Case kCases[] = {
      {"trays 1 and 2", kBase, 7, 3, 1, 1, 1},
      {"tray 2 locked", with({{kItmId_vdmTrayLock1, 1}}), 7, 1, 1, 1, 0},
      {"both locked", with({{kItmId_vdmTrayLock1, 1}, {kItmId_vdmTrayLock0, 1}}), 7, 0, 0, 0, 0},
      {"manual without option", manual({}), 7, 0, 0, 0, 0},
      {"manual option", manual({{kItmId_vdmSourceOptionTypeManual, 1}}), 7, 2, 1, 0, 1},
      {"manual locked", manual({{kItmId_vdmSourceOptionTypeManual, 1}, {kItmId_vdmTrayLock27, 1}}),
       7, 0, 0, 0, 0},
      {"manual named directly",
       manual({{kItmId_vdmSourceOptionTypeManual, 1}, {kItmId_vdmTrayLock27, 1}}), 4, 2, 0, 0, 1},
      {"large tray without option",
       {{kItmId_vdmTray1Paper, 8}, {kItmId_vdmTray2Paper, 8}, {kItmId_vdmTray26PaperLCT1, 9}},
       7,
       0,
       0,
       0,
       0},
      {"large tray option",
       {{kItmId_vdmTray1Paper, 8},
        {kItmId_vdmTray2Paper, 8},
        {kItmId_vdmTray26PaperLCT1, 9},
        {kItmId_vdmSourceOptionTypeLCT1, 1}},
       7,
       1,
       1,
       1,
       0},
      {"large tray named directly",
       {{kItmId_vdmTray1Paper, 8}, {kItmId_vdmTray2Paper, 8}, {kItmId_vdmTray26PaperLCT1, 9}},
       11,
       1,
       0,
       1,
       0},
      {"external tray",
       {{kItmId_vdmTray30PaperExt1, 9}, {kItmId_vdmTrayOrient29, 1}},
       286,
       2,
       0,
       0,
       1},
  };
  for (const Case& k : kCases) {
    RulesContext c;
    // Trays not under test hold A3, so that zeros do not count as the paper.
    for (uint32_t id : {kItmId_vdmTray4Paper, kItmId_vdmTray5Paper, kItmId_vdmTray6Paper,
                        kItmId_vdmTray7Paper, kItmId_vdmTray15Paper, kItmId_vdmTray16Paper,
                        kItmId_vdmTray17Paper, kItmId_vdmTray18Paper, kItmId_vdmTray19Paper,
                        kItmId_vdmTray20Paper, kItmId_vdmTray3Paper})
      c.Set(id, 8);
    // Runs after the filler above, so a case's own paper replaces it where both name the same
    // tray.
    for (auto [id, v] : k.settings) c.Set(id, v);
    c.Set(kItmId_dmDefaultSource, k.source);
    SCOPED_TRACE(k.name);
    // The size asked for is always 9, so a tray filled with size 8 can't contribute to the mask.
    EXPECT_EQ(CapGetSourceOrientBits(&c.ctx, 9), k.bits);
    EXPECT_EQ(CapIsBinSize(&c.ctx, kCapBinAuto, 9), k.binSize7);
    EXPECT_EQ(CapIsSizeInSource(&c.ctx, 9, 0), k.h0);
    EXPECT_EQ(CapIsSizeInSource(&c.ctx, 9, 1), k.h1);
    // For this case the orientation mask above is 2, so the tray's paper was read. The bin test
    // must still say no, and the two functions can't stand in for each other.
    if (k.source == kCapBinExternal) {
      EXPECT_EQ(CapIsBinSize(&c.ctx, kCapBinExternal, 9), 0);
    }
  }
}

// A single context is used from start to end and settings pile up in it, so the order of the steps
// matters: the first loop relies on neither source option being set yet.
TEST(CapFeed, BinPaper) {
  RulesContext c;
  c.Set(kItmId_vdmTray30PaperExt1, 9);
  c.Set(kItmId_vdmTrayOrient29, 1);
  c.Set(kItmId_vdmTray28PaperManual, 5);
  c.Set(kItmId_vdmTray29PaperMulti, 1);
  // The manual and multi trays already hold paper, yet their shared bin reports nothing until an
  // option is set. The braces around 5 give it the type uint16_t, since a braced list in a
  // range-for must have a single type.
  for (uint16_t bin : {kCapBinAuto, kCapBinManualOrMulti, uint16_t{5}}) {
    // Values the function wouldn't plausibly write. Finding them unchanged afterwards proves that
    // a failed lookup leaves both outputs alone, so a caller must check the result before using
    // them.
    uint16_t paper = 0xFFFF;
    int32_t orient = -1;
    EXPECT_EQ(CapGetBinPaper(&c.ctx, bin, &paper, &orient), 0) << bin;
    EXPECT_EQ(paper, 0xFFFF);
    EXPECT_EQ(orient, -1);
  }
  uint16_t paper = 0;
  int32_t orient = 0;
  // The external tray answers without a source option, and with the paper and orientation set at
  // the top.
  EXPECT_EQ(CapGetBinPaper(&c.ctx, kCapBinExternal, &paper, &orient), 1);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(orient, 1);
  // Bin 4 is the manual tray when both source options are set.
  c.Set(kItmId_vdmSourceOptionTypeMulti, 1);
  // With the multi option alone the bin reads tray 29, whose paper is 1. This has to be checked
  // before the manual option is added, because from then on the bin reads tray 28, whose paper is
  // 5.
  EXPECT_EQ(CapGetBinPaper(&c.ctx, kCapBinManualOrMulti, &paper, &orient), 1);
  EXPECT_EQ(paper, 1);
  c.Set(kItmId_vdmSourceOptionTypeManual, 1);
  EXPECT_EQ(CapGetBinPaper(&c.ctx, kCapBinManualOrMulti, &paper, &orient), 1);
  EXPECT_EQ(paper, 5);
}

// The cover tray's paper must lie the same way in the main source.
TEST(CapFeed, SamePaperAsCoverTray) {
  // Both trays that are set up hold size 8 and only the main tray's orientation changes, so the
  // first two cases differ in nothing else: 1 when it is 0, and 0 when it is 1. The last two name
  // bins for which BinPaper shows no paper without source options, and these must give 0 although
  // the main source is fine.
  const struct {
    uint16_t coverBin;
    uint64_t mainOrient;
    int expected;
  } kCases[] = {{2, 0, 1}, {2, 1, 0}, {kCapBinAuto, 0, 0}, {kCapBinManualOrMulti, 0, 0}};
  for (const auto& k : kCases) {
    RulesContext c;
    c.Set(kItmId_vdmTray3Paper, 8);
    c.Set(kItmId_vdmTray1Paper, 8);
    c.Set(kItmId_vdmTrayOrient0, k.mainOrient);
    c.Set(kItmId_dmDefaultSource, 1);
    c.Set(kItmId_vdmCoverInputTray, k.coverBin);
    // The item id is passed instead of the bin number; the function reads the bin from the
    // context, so the item must be set beforehand.
    EXPECT_EQ(CapGetSamePaperOfTrayItem(&c.ctx, kItmId_vdmCoverInputTray), k.expected)
        << k.coverBin << " " << k.mainOrient;
  }
}

}  // namespace
