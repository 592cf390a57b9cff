#include "QORDXError.h"

QORDXError::QORDXError(int id, std::string text, const char* file, int line)
    : id_(id), text_(std::move(text)), file_(file ? file : ""), line_(line) {}

// Out of line so the type's identity lives in the platform library: the module catches what
// the platform raises.
QORDXError::~QORDXError() = default;
QORDXNullHandleError::~QORDXNullHandleError() = default;

void QORDXError::SetLocation(const char* file, int line) {
  file_ = file ? file : "";
  line_ = line;
}
