// What Tailwipe makes of some bytes: every end-of-file marker (26) a blank.
#pragma once

#include <string>

inline std::string wiped(std::string bytes) {
  for (char& c : bytes) {
    if (c == '\x1a') c = ' ';
  }
  return bytes;
}
