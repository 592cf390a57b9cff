#pragma once
// An environment variable set (to "1" or a value of its own) or unset for the life of the guard,
// as it was afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace testenv {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, bool set) : ScopedEnv(name, set ? std::optional<std::string>("1") : std::nullopt) {}
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace testenv
