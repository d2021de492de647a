// The printer's angle and sine: the angle of a direction, the font's angle from its transform,
// sine and cosine, and the two tables behind them checked against long double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gr64/gr_trig.h"

namespace vrax_render_test {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

TEST(TrigTest, AngleOfADirection) {
  struct Case {
    int16_t x, y;
    int16_t degrees;
  };
  const Case cases[] = {
      {100, 0, 0},       {0, -5, -90},        {-3, 0, 180},        {5, 5, 45},
      {-5, -5, -135},    {4330, 2500, 30},    {2500, 4330, 60},    {-2500, 4330, 120},
      {3535, -3535, -45}, {4999, 87, 1},      {0, 5, 90},
      // The most negative component is folded in 32 bits: no wrap back to itself.
      {-32768, 1, 180},  {-32768, -32768, -135}, {1, -32768, -90}, {-32768, -1, -180},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrAngle(c.x, c.y), c.degrees) << "(" << c.x << ", " << c.y << ")";
}

TEST(TrigTest, FontAngleFromItsTransform) {
  struct Case {
    const char* name;
    float m11, m12;
    int16_t angle;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"upright 24 px", 3.0f / 256, 0, 0},
      {"turned left", 0, -3.0f / 256, 90},
      {"turned right", 0, 3.0f / 256, 270},
      {"half turn", -3.0f / 256, 0, 180},
      // Components past 16 bits are scaled into range together; cut to 16 bits they would give
      // another angle (225 for the first).
      {"huge, 45 degrees", 100.0f, -100.0f, 45},
      {"huge, 26 degrees", 10.0f, -5.0f, 26},
      {"huge, turned left", 0, -100.0f, 90},
      {"not a number", nan, 0, 0},
      {"infinite", 0, inf, 0},
  };
  for (const Case& c : cases) {
    XFORML m{};
    m.eM11 = c.m11;
    m.eM12 = c.m12;
    m.eM21 = -c.m12;
    m.eM22 = c.m11;
    EXPECT_EQ(GrFontAngle(m), c.angle) << c.name;
  }
}

TEST(TrigTest, SineAndCosine) {
  struct Case {
    const char* name;
    int32_t (*f)(int32_t);
    int32_t degrees;
    int32_t value;
  };
  const Case cases[] = {
      {"sin", GrSin, 30, 8192},     {"cos", GrCos, 0, 16384},    {"sin", GrSin, 270, -16384},
      {"sin", GrSin, 21, 5871},     {"cos", GrCos, 69, 5871},    {"sin", GrSin, 180, 0},
      {"cos", GrCos, 90, 0},        {"sin", GrSin, 359, -286},   {"cos", GrCos, 180, -16384},
      {"cos", GrCos, 300, 8192},
      // Outside 0..359 the angle is taken modulo 360, never as an index before the table.
      {"sin", GrSin, -90, -16384},  {"sin", GrSin, -30, -8192},  {"cos", GrCos, -60, 8192},
      {"sin", GrSin, 750, 8192},    {"sin", GrSin, INT32_MIN, -12911},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.f(c.degrees), c.value) << c.name << "(" << c.degrees << ")";
}

// Every entry of the sine table is round(sin x 16384); entry 21 is the printer's 5871.
TEST(TrigTest, SineTableMatchesTheFormulaExceptEntry21) {
  for (int32_t i = 0; i <= 90; ++i) {
    const long v = std::lround(std::sin(i * kPi / 180) * 16384.0L);
    EXPECT_EQ(GrSin(i), i == 21 ? 5871 : v) << "sin " << i;
  }
}

// Every entry of the tangent table is round(tan(i / 10 degrees) x 32767): the search finds
// the entry just below a value, so entry i must lie exactly at v, below v + 1.
TEST(TrigTest, TangentTableMatchesTheFormula) {
  for (int32_t i = 1; i < 450; ++i) {
    const long v = std::lround(std::tan(i / 10.0L * kPi / 180) * 32767.0L);
    EXPECT_EQ(GrTanSearch(0, 450, static_cast<int16_t>(v)), i - 1) << "tan " << i;
    EXPECT_EQ(GrTanSearch(0, 450, static_cast<int16_t>(v + 1)), i) << "tan " << i;
  }
  EXPECT_EQ(GrTanSearch(0, 450, 0), 0);
  EXPECT_EQ(GrTanSearch(0, 450, 32767), 449);  // past the last entry (32653)
  // Bounds beyond the table read no entry outside it.
  EXPECT_EQ(GrTanSearch(400, 1000, 32767), 449);
  EXPECT_EQ(GrTanSearch(-100, 3, -5), -1);
}

}  // namespace
}  // namespace vrax_render_test
