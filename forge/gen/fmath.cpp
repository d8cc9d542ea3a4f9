// fmath: range reduction and series for sin, cos, exp, log and atan, in IEEE double arithmetic.
#include "forge/gen/fmath.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double ln2 = 0.6931471805599453;
// pi / 2 in two parts: the first has its low bits zero, so k * halfpihigh is exact for the k in use.
constexpr double halfpihigh = 1.5707963267341256;
constexpr double halfpilow = 6.077100506506192e-11;

// sin and cos of |r| <= pi / 4 by their Taylor series, Horner form.
double sinseries(double r) {
  double r2 = r * r;
  double p = 1.0 / 355687428096000.0;  // 1 / 17!
  p = -1.0 / 1307674368000.0 + r2 * p;
  p = 1.0 / 6227020800.0 + r2 * p;
  p = -1.0 / 39916800.0 + r2 * p;
  p = 1.0 / 362880.0 + r2 * p;
  p = -1.0 / 5040.0 + r2 * p;
  p = 1.0 / 120.0 + r2 * p;
  p = -1.0 / 6.0 + r2 * p;
  return r + r * r2 * p;
}

double cosseries(double r) {
  double r2 = r * r;
  double p = 1.0 / 6402373705728000.0;  // 1 / 18!
  p = -1.0 / 20922789888000.0 + r2 * p;
  p = 1.0 / 87178291200.0 + r2 * p;
  p = -1.0 / 479001600.0 + r2 * p;
  p = 1.0 / 3628800.0 + r2 * p;
  p = -1.0 / 40320.0 + r2 * p;
  p = 1.0 / 720.0 + r2 * p;
  p = -1.0 / 24.0 + r2 * p;
  p = 0.5 + r2 * p;
  return 1.0 - r2 * p;
}

// x = k pi / 2 + r; returns k mod 4 and r.
int reducequarter(double x, double& r) {
  double k = std::nearbyint(x * (2.0 / pi));
  r = (x - k * halfpihigh) - k * halfpilow;
  long q = static_cast<long>(std::fmod(k, 4.0));
  return static_cast<int>(q < 0 ? q + 4 : q);
}

// atan of |t| <= 1: halve the angle twice (t / (1 + sqrt(1 + t^2))), then the series.
double atanunit(double t) {
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  double t2 = t * t, p = 0.0;
  for (int n = 21; n >= 3; n -= 2) p = (n % 4 == 1 ? 1.0 : -1.0) / n + t2 * p;
  return 4.0 * (t + t * t2 * p);
}

}  // namespace

double dsin(double x) {
  double r;
  switch (reducequarter(x, r)) {
    case 0: return sinseries(r);
    case 1: return cosseries(r);
    case 2: return -sinseries(r);
    default: return -cosseries(r);
  }
}

double dcos(double x) {
  double r;
  switch (reducequarter(x, r)) {
    case 0: return cosseries(r);
    case 1: return -sinseries(r);
    case 2: return -cosseries(r);
    default: return sinseries(r);
  }
}

double dexp(double x) {
  if (x < -745.0) return 0.0;
  if (x > 709.0) return HUGE_VAL;
  // x = k ln 2 + r with |r| <= ln 2 / 2; e^r by its series, then scaled by 2^k exactly.
  double k = std::nearbyint(x / ln2);
  double r = (x - k * 0.6931471803691238) - k * 1.9082149292705877e-10;
  double p = 1.0;
  for (int n = 14; n >= 1; --n) p = 1.0 + r * p / n;
  return std::ldexp(p, static_cast<int>(k));
}

double dexp2(double x) { return dexp(x * ln2); }

double dlog(double x) {
  if (!(x > 0.0)) return x == 0.0 ? -HUGE_VAL : NAN;
  int e;
  double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1)
  if (m < 0.7071067811865476) {
    m *= 2.0;
    --e;
  }
  // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
  double s = (m - 1.0) / (m + 1.0), s2 = s * s, p = 0.0;
  for (int n = 23; n >= 3; n -= 2) p = 1.0 / n + s2 * p;
  return 2.0 * (s + s * s2 * p) + e * ln2;
}

double dpow(double x, double y) {
  if (x == 0.0) return y > 0.0 ? 0.0 : (y == 0.0 ? 1.0 : HUGE_VAL);
  return dexp(y * dlog(x));
}

double datan2(double y, double x) {
  if (x == 0.0 && y == 0.0) return 0.0;
  double ax = std::fabs(x), ay = std::fabs(y);
  // The angle from the x axis in the first octant, then unfolded.
  double a = ay <= ax ? atanunit(ay / ax) : pi / 2.0 - atanunit(ax / ay);
  if (x < 0.0) a = pi - a;
  return y < 0.0 ? -a : a;
}
