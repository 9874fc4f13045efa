// Clockset's command line: the /D and /T values and the file spec.
#pragma once

#include <string>

namespace clockset {

struct Options {
  // The value given with /D (MM-DD-YYYY) and with /T (HH:MM:SS); empty when not given, which
  // leaves that part of each file's stamp as it is.
  std::string dateText;
  std::string timeText;
  // What is left of the command line: trimmed, upper case.
  std::string fileSpec;
  // The same, cut from the arguments as the shell handed them (byte for byte, case kept): the
  // host name the file specification may be.
  std::string hostSpec;
  // The file spec is empty or holds "/?".
  bool showHelp = false;
};

// Takes the command-line tail apart. The first "/D" found anywhere (a plain substring search on
// the upper-cased text) runs up to the first blank after it and is cut out; its value is what
// follows "/D", less one colon. The first "/T" is then taken the same way from what is left.
// Nothing here rejects a value: a malformed one reads as whatever numbers its characters give.
// `hostLine` is the same command line as the shell handed it (hostCommandLine), from which
// `hostSpec` is cut the same way.
Options parseOptions(const std::string& commandTail, const std::string& hostLine = {});

}  // namespace clockset
