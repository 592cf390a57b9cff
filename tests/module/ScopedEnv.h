#pragma once
// An environment variable set (to "1") or unset for the life of the guard, as it was afterwards.
#include <cstdlib>
#include <string>

namespace testenv {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, bool set) : name_(name), had_(std::getenv(name) != nullptr) {
    if (had_) old_ = std::getenv(name);
    if (set) ::setenv(name, "1", 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1); else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

}  // namespace testenv
