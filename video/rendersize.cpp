// rendersize: the WxH text form and the render mode's size rule.
#include "video/rendersize.h"

namespace {

// Five digits hold every size any caller allows (the largest is 10080) and cannot overflow.
constexpr size_t maxdigits = 5;

bool readnumber(std::string_view digits, int32_t& value) {
  if (digits.empty() || digits.size() > maxdigits) return false;
  int32_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

}  // namespace

bool parsesize(std::string_view text, int32_t& width, int32_t& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  int32_t w = 0, h = 0;
  if (!readnumber(text.substr(0, x), w) || !readnumber(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

bool rendersizeok(int32_t width, int32_t height) {
  if (width % 2 != 0 || height % 2 != 0) return false;
  if (height < renderminheight || height > rendermaxheight) return false;
  // 4:3 <= W / H <= 21:9, in integers.
  return int64_t(3) * width >= int64_t(4) * height && int64_t(9) * width <= int64_t(21) * height;
}
