#pragma once
// The platform clock: a moment of the wall clock read in local time, with its offset from UTC,
// plus a steady reading for measuring elapsed time.
#include <chrono>
#include <string_view>

#include "QORUnicodeString.h"

// Fields of an ISO 8601 date and time as read from a text.
struct QORISO8601Fields {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0;
  double second = 0.0;
  bool hasTime = false;
  bool hasZone = false;
  int zoneOffsetMinutes = 0;  // east of UTC is positive
};

class QOR_EXPORT QORTime {
 public:
  // The current moment.
  QORTime();
  static QORTime Now() { return QORTime(); }
  // A given moment, in the local time zone of the process (TZ).
  explicit QORTime(std::chrono::system_clock::time_point moment);

  int GetYear() const { return year_; }
  int GetMonth() const { return month_; }    // 1..12
  int GetDay() const { return day_; }        // 1..31
  int GetHour() const { return hour_; }      // 0..23
  int GetMinute() const { return minute_; }  // 0..59
  int GetSecond() const { return second_; }  // whole seconds, 0..60
  int GetUTCOffsetMinutes() const { return offsetMinutes_; }
  std::chrono::system_clock::time_point GetTimePoint() const { return moment_; }

  // "2024-03-01T10:20:30+01:00": local time and its offset, whole seconds.
  QORUnicodeString ToISO8601() const;
  // Seconds elapsed since this object was made (steady clock, unaffected by clock changes).
  double ElapsedSeconds() const;

  // Reads an ISO 8601 calendar date with optional time and zone, extended ("2024-03-01T10:20:30.5Z",
  // "2024-03-01T10:20+01:00") or basic ("20240301T102030+0100") form; the date alone is accepted.
  // Field ranges are checked (month days, leap years, 24:00:00 only as end of day).
  static bool ParseISO8601(std::string_view text, QORISO8601Fields* fields = nullptr);

 private:
  std::chrono::system_clock::time_point moment_;
  std::chrono::steady_clock::time_point steady_;
  int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, offsetMinutes_ = 0;
};
