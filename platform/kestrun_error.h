// kestrun::Error, the run-time error of the Kestrel suite as its library's clients see it, and the
// export mark of the library's interface. It belongs to the lowest layer, which raises it; the
// library's header kestrun.h includes it, and both are installed side by side.
#pragma once

#include <stdexcept>
#include <string>

#ifndef KESTRUN_API
#define KESTRUN_API __attribute__((visibility("default")))
#endif

namespace kestrun {

// A failed service: the classic run-time error number (53 "File not found", 76 "Path not found",
// 70 "Permission denied" ...) and its standard message text, which what() also returns. The
// class is defined wholly here, so a client needs nothing but the installed headers to catch it.
class KESTRUN_API Error : public std::runtime_error {
 public:
  Error(int number, const std::string& text) : std::runtime_error(text), number_(number) {}
  int number() const noexcept { return number_; }
  const char* text() const noexcept { return what(); }

 private:
  int number_;
};

}  // namespace kestrun
