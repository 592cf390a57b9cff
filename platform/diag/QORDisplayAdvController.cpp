#include "QORDisplayAdvController.h"

#include <algorithm>

namespace {
QORDisplayAdvController* current = nullptr;
}

QORDisplayAdvController* QORDisplayAdvController::GetCurrentController() { return current; }

void QORDisplayAdvController::SetCurrentController(QORDisplayAdvController* controller) { current = controller; }

void QORDisplayAdvController::SetRange(double minimum, double maximum) {
  minimum_ = std::min(minimum, maximum);
  maximum_ = std::max(minimum, maximum);
  value_ = std::clamp(value_, minimum_, maximum_);
  Notify();
}

void QORDisplayAdvController::SetProgress(double value) {
  value_ = std::clamp(value, minimum_, maximum_);
  Notify();
}

double QORDisplayAdvController::GetFraction() const {
  return maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0.0;
}

void QORDisplayAdvController::SetText(const QORUnicodeString& text) {
  text_ = text;
  Notify();
}
