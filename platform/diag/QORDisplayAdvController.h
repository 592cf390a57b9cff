#pragma once
// The progress controller a host installs: a range, a current value and a text, shown by the
// host's callback, and an interruption the host can request. Writers ask for the current
// controller, which is null when the host installed none.
#include <functional>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORDisplayAdvController {
 public:
  using Callback = std::function<void(const QORDisplayAdvController&)>;

  static QORDisplayAdvController* GetCurrentController();
  // The host keeps ownership; null uninstalls.
  static void SetCurrentController(QORDisplayAdvController* controller);

  void SetRange(double minimum, double maximum);
  double GetMinimum() const { return minimum_; }
  double GetMaximum() const { return maximum_; }
  // Kept inside the range.
  void SetProgress(double value);
  double GetProgress() const { return value_; }
  // Progress as a fraction 0 to 1 of the range.
  double GetFraction() const;
  void SetText(const QORUnicodeString& text);
  const QORUnicodeString& GetText() const { return text_; }

  void RequestInterrupt() { interrupted_ = true; }
  void ResetInterrupt() { interrupted_ = false; }
  bool IsInterrupted() const { return interrupted_; }

  // Called after every change of value or text.
  void SetCallback(Callback callback) { callback_ = std::move(callback); }

 private:
  void Notify() const {
    if (callback_) callback_(*this);
  }

  double minimum_ = 0.0;
  double maximum_ = 100.0;
  double value_ = 0.0;
  QORUnicodeString text_;
  bool interrupted_ = false;
  Callback callback_;
};
