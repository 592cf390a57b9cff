#pragma once
// The platform's error exception, raised by the SDAI layer, the geometric modeller and handles.
// A catcher that raises it again may stamp its own source location first:
//   catch (QORDXError& e) { e.SetLocation("STEPPart42Export.m/src/QORStepLoop", 0); throw; }
#include <exception>
#include <string>

#include "QORHResult.h"

class QOR_EXPORT QORDXError : public std::exception {
 public:
  enum : int { kGeneric = 0, kNullHandle = 1, kSdai = 2, kModeller = 3 };

  explicit QORDXError(int id, std::string text = {}, const char* file = nullptr, int line = 0);
  ~QORDXError() override;

  const char* what() const noexcept override { return text_.c_str(); }
  int GetId() const noexcept { return id_; }
  const std::string& GetText() const noexcept { return text_; }
  const std::string& GetFile() const noexcept { return file_; }
  int GetLine() const noexcept { return line_; }
  void SetLocation(const char* file, int line);

 private:
  int id_;
  std::string text_;
  std::string file_;
  int line_;
};

// Raised for the use of an empty handle.
class QOR_EXPORT QORDXNullHandleError : public QORDXError {
 public:
  explicit QORDXNullHandleError(const char* file = nullptr, int line = 0)
      : QORDXError(kNullHandle, "null handle", file, line) {}
  ~QORDXNullHandleError() override;
};
