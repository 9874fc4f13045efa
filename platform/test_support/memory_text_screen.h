// The text screen (banner, closing lines) of a program run in a test, written to memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "text_screen.h"

namespace kestrel_test {

class MemoryTextScreen {
 public:
  MemoryTextScreen() : out_(openStream(&buffer_, &size_)), screen_(out_, false) {}
  ~MemoryTextScreen() {
    std::fclose(out_);
    std::free(buffer_);
  }
  MemoryTextScreen(const MemoryTextScreen&) = delete;
  MemoryTextScreen& operator=(const MemoryTextScreen&) = delete;

  platform::TextScreen& screen() { return screen_; }
  // Everything written to the screen so far.
  std::string output() {
    std::fflush(out_);
    return std::string(buffer_, size_);
  }

 private:
  static std::FILE* openStream(char** buffer, std::size_t* size) {
    std::FILE* out = open_memstream(buffer, size);
    if (out == nullptr) throw std::runtime_error("open_memstream failed");
    return out;
  }

  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_;
  platform::TextScreen screen_;
};

}  // namespace kestrel_test
