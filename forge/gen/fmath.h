// fmath: the forge's own elementary functions, so the assets have the same bytes on every machine.
//
//   float a = dsin(x), e = dexp(-r * r), p = dpow(v, 2.2f), t = datan2(y, x);
//
// The C library may pick a different exp, sin or pow per processor (FMA variants) or change them
// between versions, and a last-bit difference can flip a pixel byte. These are built from IEEE
// additions, multiplications, divisions and square roots alone (exact or correctly rounded
// everywhere) in double precision, evaluated in a fixed order. Accurate to about 1e-15 relative
// over the ranges the forge uses (|x| below 1e6 for the trigonometric ones). dpow wants x >= 0.
#pragma once

double dsin(double x);
double dcos(double x);
double dexp(double x);
double dexp2(double x);
double dlog(double x);
double dpow(double x, double y);
double datan2(double y, double x);

inline float dsin(float x) { return static_cast<float>(dsin(static_cast<double>(x))); }
inline float dcos(float x) { return static_cast<float>(dcos(static_cast<double>(x))); }
inline float dexp(float x) { return static_cast<float>(dexp(static_cast<double>(x))); }
inline float dexp2(float x) { return static_cast<float>(dexp2(static_cast<double>(x))); }
inline float dpow(float x, float y) { return static_cast<float>(dpow(static_cast<double>(x), static_cast<double>(y))); }
inline float datan2(float y, float x) {
  return static_cast<float>(datan2(static_cast<double>(y), static_cast<double>(x)));
}
