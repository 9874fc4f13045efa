#include "options.h"

#include "basic_text.h"

namespace clockset {

namespace {

// Cuts the first token starting with `option` out of `text` and returns its value. The blank
// that ended the token stays in the text.
std::string takeOption(std::string& text, const std::string& option) {
  const std::size_t start = text.find(option);
  if (start == std::string::npos) return {};
  std::size_t end = text.find(' ', start);
  if (end == std::string::npos) end = text.size();
  std::string value = text.substr(start + option.size(), end - start - option.size());
  text.erase(start, end - start);
  if (!value.empty() && value.front() == ':') value.erase(0, 1);
  return value;
}

// The same cut on the text as the shell handed it: the option letters are found in either case,
// as upper-casing the text finds them, and nothing else is folded.
void cutOption(std::string& text, char letter) {
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] != '/' || (text[at + 1] != letter && text[at + 1] != letter - 'A' + 'a')) continue;
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    text.erase(at, end - at);
    return;
  }
}

}  // namespace

Options parseOptions(const std::string& commandTail, const std::string& hostLine) {
  std::string text = platform::upperCase(platform::trimLeft(commandTail));
  Options options;
  options.dateText = takeOption(text, "/D");
  options.timeText = takeOption(text, "/T");
  options.fileSpec = platform::upperCase(platform::trim(text));
  std::string host = platform::trimLeft(hostLine);
  cutOption(host, 'D');
  cutOption(host, 'T');
  options.hostSpec = platform::trim(host);
  options.showHelp = options.fileSpec.empty() || options.fileSpec.find("/?") != std::string::npos;
  return options;
}

}  // namespace clockset
