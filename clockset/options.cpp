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

}  // namespace

Options parseOptions(const std::string& commandTail) {
  std::string text = platform::upperCase(platform::trimLeft(commandTail));
  Options options;
  options.dateText = takeOption(text, "/D");
  options.timeText = takeOption(text, "/T");
  options.fileSpec = platform::upperCase(platform::trim(text));
  options.showHelp = options.fileSpec.empty() || options.fileSpec.find("/?") != std::string::npos;
  return options;
}

}  // namespace clockset
