// Angle and sine as the printer's font rules compute them: an angle from a direction by a search
// in a tangent table (tenths of a degree), sine and cosine from a quarter-wave table in units of
// 1/16384. Owns the two tables. Never trusts its inputs to be in range: every index is bounded.
#include "gr64/gr_trig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vxp/system.h"

namespace {

constexpr int32_t kTanEntries = 450;  // tan(0.0) .. tan(44.9) degrees
constexpr int32_t kTanScale = 32767;  // T[i] = round(tan(i / 10 degrees) * 32767)
constexpr int32_t kFullCircle = 360;
constexpr int32_t kQuarter = 90;
constexpr float kAngleScale = 5000.0f;  // transform entries are scaled this much for the angle
constexpr double kComponentMax = 32767.0;

// Generated once with long double: round(tan(i / 10 degrees) * 32767), i = 0..449.
constexpr int16_t kTan[kTanEntries] = {
    0, 57, 114, 172, 229, 286, 343, 400, 458, 515,
    572, 629, 686, 744, 801, 858, 915, 973, 1030, 1087,
    1144, 1202, 1259, 1316, 1373, 1431, 1488, 1545, 1603, 1660,
    1717, 1775, 1832, 1889, 1947, 2004, 2062, 2119, 2176, 2234,
    2291, 2349, 2406, 2464, 2521, 2579, 2636, 2694, 2752, 2809,
    2867, 2924, 2982, 3040, 3097, 3155, 3213, 3271, 3328, 3386,
    3444, 3502, 3560, 3618, 3675, 3733, 3791, 3849, 3907, 3965,
    4023, 4081, 4139, 4198, 4256, 4314, 4372, 4430, 4489, 4547,
    4605, 4663, 4722, 4780, 4839, 4897, 4956, 5014, 5073, 5131,
    5190, 5248, 5307, 5366, 5425, 5483, 5542, 5601, 5660, 5719,
    5778, 5837, 5896, 5955, 6014, 6073, 6132, 6191, 6251, 6310,
    6369, 6429, 6488, 6547, 6607, 6667, 6726, 6786, 6845, 6905,
    6965, 7025, 7084, 7144, 7204, 7264, 7324, 7384, 7444, 7505,
    7565, 7625, 7685, 7746, 7806, 7867, 7927, 7988, 8048, 8109,
    8170, 8231, 8291, 8352, 8413, 8474, 8535, 8596, 8657, 8719,
    8780, 8841, 8903, 8964, 9026, 9087, 9149, 9210, 9272, 9334,
    9396, 9458, 9520, 9582, 9644, 9706, 9768, 9831, 9893, 9955,
    10018, 10080, 10143, 10206, 10269, 10331, 10394, 10457, 10520, 10583,
    10647, 10710, 10773, 10837, 10900, 10964, 11027, 11091, 11155, 11219,
    11283, 11347, 11411, 11475, 11539, 11603, 11668, 11732, 11797, 11861,
    11926, 11991, 12056, 12121, 12186, 12251, 12316, 12382, 12447, 12513,
    12578, 12644, 12709, 12775, 12841, 12907, 12973, 13040, 13106, 13172,
    13239, 13305, 13372, 13439, 13506, 13573, 13640, 13707, 13774, 13841,
    13909, 13976, 14044, 14112, 14180, 14247, 14316, 14384, 14452, 14520,
    14589, 14657, 14726, 14795, 14864, 14933, 15002, 15071, 15140, 15210,
    15280, 15349, 15419, 15489, 15559, 15629, 15699, 15770, 15840, 15911,
    15982, 16052, 16123, 16194, 16266, 16337, 16408, 16480, 16552, 16624,
    16696, 16768, 16840, 16912, 16985, 17057, 17130, 17203, 17276, 17349,
    17423, 17496, 17570, 17643, 17717, 17791, 17865, 17939, 18014, 18088,
    18163, 18238, 18313, 18388, 18463, 18539, 18614, 18690, 18766, 18842,
    18918, 18994, 19071, 19147, 19224, 19301, 19378, 19456, 19533, 19611,
    19688, 19766, 19844, 19923, 20001, 20080, 20158, 20237, 20316, 20396,
    20475, 20555, 20634, 20714, 20795, 20875, 20955, 21036, 21117, 21198,
    21279, 21361, 21442, 21524, 21606, 21688, 21770, 21853, 21936, 22019,
    22102, 22185, 22268, 22352, 22436, 22520, 22604, 22689, 22774, 22859,
    22944, 23029, 23115, 23200, 23286, 23372, 23459, 23545, 23632, 23719,
    23807, 23894, 23982, 24070, 24158, 24246, 24335, 24424, 24513, 24602,
    24692, 24781, 24872, 24962, 25052, 25143, 25234, 25325, 25417, 25508,
    25600, 25693, 25785, 25878, 25971, 26064, 26158, 26251, 26345, 26440,
    26534, 26629, 26724, 26819, 26915, 27011, 27107, 27204, 27300, 27397,
    27495, 27592, 27690, 27788, 27887, 27986, 28085, 28184, 28284, 28384,
    28484, 28584, 28685, 28787, 28888, 28990, 29092, 29194, 29297, 29400,
    29504, 29607, 29711, 29816, 29920, 30025, 30131, 30237, 30343, 30449,
    30556, 30663, 30770, 30878, 30986, 31095, 31204, 31313, 31422, 31532,
    31643, 31753, 31865, 31976, 32088, 32200, 32313, 32426, 32539, 32653,
};

// Generated once with long double: round(sin(i degrees) * 16384), i = 0..90, except entry 21:
// the printer's table holds 5871 there (the formula gives 5872), and text turned by 21 or 69
// degrees is placed by that value.
constexpr int32_t kSin[kQuarter + 1] = {
    0, 286, 572, 857, 1143, 1428, 1713, 1997, 2280, 2563,
    2845, 3126, 3406, 3686, 3964, 4240, 4516, 4790, 5063, 5334,
    5604, 5871, 6138, 6402, 6664, 6924, 7182, 7438, 7692, 7943,
    8192, 8438, 8682, 8923, 9162, 9397, 9630, 9860, 10087, 10311,
    10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365,
    12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044,
    14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296,
    15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083,
    16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382,
    16384,
};

// Bounded read of the tangent table: below it the smallest value, past it the largest, so a
// search on any bounds stays in the array.
int32_t TanAt(int32_t i) {
  if (i < 0) return INT16_MIN;
  if (i >= kTanEntries) return INT16_MAX;
  return kTan[i];
}

// Sine of n degrees counted from quarter `q`: sine for q = 0, cosine for q = 1.
int32_t QuarterWave(int32_t n, int32_t q) {
  // Taken modulo 360 first: a negative angle would index before the table.
  n = ((n % kFullCircle) + kFullCircle) % kFullCircle;
  while (n >= kQuarter) {
    n -= kQuarter;
    ++q;
  }
  const int32_t r = kSin[(q & 1) ? kQuarter - n : n];
  return (q & 2) ? -r : r;
}

// trunc(e * 5000) with the product in single precision, as the printer's rule computes it; a
// value that is not finite gives nothing to take a direction from.
bool ScaledComponent(float e, double* out) {
  const float p = e * kAngleScale;
  if (!std::isfinite(p)) return false;
  *out = std::trunc(static_cast<double>(p));
  return true;
}

// The direction of a transform row for the angle rule, in 16 bits. false (and 0, 0) when a
// component is not finite.
bool AngleComponents(float a, float b, int16_t* out_a, int16_t* out_b) {
  double x = 0, y = 0;
  if (!ScaledComponent(a, &x) || !ScaledComponent(b, &y)) {
    *out_a = 0;
    *out_b = 0;
    return false;
  }
  // A large scale would wrap in 16 bits: both are scaled into range together so the direction
  // (and each sign) is kept.
  const double largest = std::max(std::fabs(x), std::fabs(y));
  if (largest > kComponentMax) {
    x = std::trunc(x * kComponentMax / largest);
    y = std::trunc(y * kComponentMax / largest);
  }
  *out_a = static_cast<int16_t>(x);
  *out_b = static_cast<int16_t>(y);
  return true;
}

}  // namespace

int16_t GrTanSearch(int16_t lo, int16_t hi, int16_t v) {
  int32_t a = lo, b = hi;
  // Each round narrows [a, b] to a quarter of it; 64 rounds bound even reversed bounds.
  for (int round = 0; round < 64 && std::abs(a - b) >= 2; ++round) {
    const int32_t q3 = (a + 3 * b) >> 2;
    if (v > TanAt(q3)) {
      a = q3;
      continue;
    }
    const int32_t mid = (a + b) >> 1;
    if (v > TanAt(mid)) {
      a = mid;
      b = q3;
      continue;
    }
    const int32_t q1 = (3 * a + b) >> 2;
    if (v > TanAt(q1)) {
      a = q1;
      b = mid;
      continue;
    }
    b = q1;
  }
  return static_cast<int16_t>(a);
}

int16_t GrAngle(int16_t x16, int16_t y16) {
  // Widened: folding -32768 into the first quadrant negates it.
  int32_t x = x16, y = y16;
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  int32_t base = 0;
  if (y > 0 && x < 0) {
    base = 90;
    const int32_t t = x;
    x = y;
    y = -t;
  } else if (y < 0 && x > 0) {
    base = -90;
    const int32_t t = x;
    x = -y;
    y = t;
  } else if (y < 0 && x < 0) {
    base = -180;
    x = -x;
    y = -y;
  }
  if (x == y) return static_cast<int16_t>(base + 45);
  // Scaled up for precision; only a folded -32768 gives a factor of 0, and it stays as it is.
  const int32_t k = std::max<int32_t>(1, std::min(kTanScale / x, kTanScale / y));
  x *= k;
  y *= k;
  const bool swapped = y > x;
  if (swapped) std::swap(x, y);
  const int32_t r = MulDiv(y, kTanScale, x);
  int32_t t = GrTanSearch(0, kTanEntries, static_cast<int16_t>(r));
  if (swapped) t = 900 - t;
  return static_cast<int16_t>(base + (t + 5) / 10);
}

int32_t GrSin(int32_t degrees) { return QuarterWave(degrees, 0); }

int32_t GrCos(int32_t degrees) { return QuarterWave(degrees, 1); }

int16_t GrFontAngle(const XFORML& m) {
  int16_t x = 0, y = 0;
  if (!AngleComponents(m.eM11, m.eM12, &x, &y)) return 0;
  // The direction's angle is clockwise in device space (y down); the font's is counter-clockwise.
  const int16_t a = GrAngle(x, y);
  return static_cast<int16_t>(a <= 0 ? -a : kFullCircle - a);
}
