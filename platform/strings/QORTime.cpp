#include "QORTime.h"

#include <cstdio>
#include <ctime>

QORTime::QORTime() : QORTime(std::chrono::system_clock::now()) {}

QORTime::QORTime(std::chrono::system_clock::time_point moment)
    : moment_(moment), steady_(std::chrono::steady_clock::now()) {
  const std::time_t t = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  if (!localtime_r(&t, &local)) return;
  year_ = local.tm_year + 1900;
  month_ = local.tm_mon + 1;
  day_ = local.tm_mday;
  hour_ = local.tm_hour;
  minute_ = local.tm_min;
  second_ = local.tm_sec;
  offsetMinutes_ = static_cast<int>(local.tm_gmtoff / 60);
}

QORUnicodeString QORTime::ToISO8601() const {
  const int offset = offsetMinutes_ < 0 ? -offsetMinutes_ : offsetMinutes_;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year_, month_, day_, hour_, minute_,
                second_, offsetMinutes_ < 0 ? '-' : '+', offset / 60, offset % 60);
  return QORUnicodeString(text);
}

double QORTime::ElapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - steady_).count();
}

namespace {

// Reads exactly n digits at pos.
bool Digits(std::string_view s, std::size_t& pos, int n, int& value) {
  if (pos + n > s.size()) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool Accept(std::string_view s, std::size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool QORTime::ParseISO8601(std::string_view s, QORISO8601Fields* out) {
  QORISO8601Fields f;
  std::size_t pos = 0;
  if (!Digits(s, pos, 4, f.year)) return false;
  const bool extended = Accept(s, pos, '-');
  if (!Digits(s, pos, 2, f.month)) return false;
  if (extended && !Accept(s, pos, '-')) return false;
  if (!Digits(s, pos, 2, f.day)) return false;
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month)) return false;
  if (pos < s.size()) {
    if (!Accept(s, pos, 'T') && !Accept(s, pos, 't')) return false;
    f.hasTime = true;
    if (!Digits(s, pos, 2, f.hour)) return false;
    if (extended && !Accept(s, pos, ':')) return false;
    if (!Digits(s, pos, 2, f.minute)) return false;
    int whole = 0;
    bool hasSeconds = extended ? Accept(s, pos, ':') : (pos < s.size() && s[pos] >= '0' && s[pos] <= '9');
    if (hasSeconds) {
      if (!Digits(s, pos, 2, whole)) return false;
      f.second = whole;
      if (Accept(s, pos, '.') || Accept(s, pos, ',')) {
        double scale = 0.1;
        const std::size_t start = pos;
        for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10) f.second += (s[pos] - '0') * scale;
        if (pos == start) return false;
      }
    }
    if (f.hour > 24 || f.minute > 59 || f.second >= 61.0) return false;
    if (f.hour == 24 && (f.minute != 0 || f.second != 0.0)) return false;
    if (pos < s.size()) {
      f.hasZone = true;
      if (Accept(s, pos, 'Z') || Accept(s, pos, 'z')) {
        f.zoneOffsetMinutes = 0;
      } else {
        const bool west = s[pos] == '-';
        if (!Accept(s, pos, '+') && !Accept(s, pos, '-')) return false;
        int hours = 0, minutes = 0;
        if (!Digits(s, pos, 2, hours)) return false;
        if (pos < s.size()) {
          if (extended && !Accept(s, pos, ':')) return false;
          if (!Digits(s, pos, 2, minutes)) return false;
        }
        if (hours > 14 || minutes > 59) return false;
        f.zoneOffsetMinutes = (west ? -1 : 1) * (hours * 60 + minutes);
      }
    }
  }
  if (pos != s.size()) return false;
  if (out) *out = f;
  return true;
}
