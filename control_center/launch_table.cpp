#include "launch_table.h"

#include <cstdint>

#include "kestrun.h"

namespace control_center {

namespace {
constexpr std::string_view kNoHi = "/NOHI";

constexpr std::array<ToolEntry, 5> kLaunchTable{{
    {ToolId::Hexcraft, "cmdHexcraft", "HEXCRAFT", "", CommandLineRule::NoHiOnly},
    {ToolId::Pageview, "cmdPageview", "PAGEVIEW", "Pageview Command Line Options", CommandLineRule::NoHiThenOptions},
    {ToolId::Clockset, "cmdClockset", "CLOCKSET", "Clockset Command Line Options", CommandLineRule::Options},
    {ToolId::Slicer, "cmdSlicer", "SLICER", "", CommandLineRule::Nothing},
    {ToolId::Tailwipe, "cmdTailwipe", "TAILWIPE", "TAILWIPE Command Line Options", CommandLineRule::Options},
}};
}  // namespace

const std::array<ToolEntry, 5>& launchTable() { return kLaunchTable; }

const ToolEntry& toolEntry(ToolId id) { return kLaunchTable[static_cast<std::size_t>(id)]; }

std::string toolCommandLine(const ToolEntry& tool, std::string_view options, bool noHi) {
  switch (tool.rule) {
    case CommandLineRule::NoHiOnly: return noHi ? std::string(kNoHi) : std::string();
    case CommandLineRule::NoHiThenOptions:
      return noHi ? std::string(kNoHi) + std::string(options) : std::string(options);
    case CommandLineRule::Options: return std::string(options);
    case CommandLineRule::Nothing: break;
  }
  return {};
}

std::string toolPath(const std::string& ownProgramPath, std::string_view programFile) {
  std::string drive(1, ' ');
  std::string directory(128, ' ');
  std::string name(12, ' ');
  int16_t driveLength = 0;
  int16_t directoryLength = 0;
  int16_t nameLength = 0;
  kestrun::SplitPath(ownProgramPath, drive, driveLength, directory, directoryLength, name, nameLength);
  std::string path = drive.substr(0, static_cast<std::size_t>(driveLength)) + ":" +
                     directory.substr(0, static_cast<std::size_t>(directoryLength));
  if (!path.ends_with('\\')) path += '\\';
  path += programFile;
  return path;
}

std::vector<std::string> commandLineWords(std::string_view commandLine) {
  std::vector<std::string> words;
  if (commandLine.empty()) return words;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = commandLine.find(' ', start);
    if (blank == std::string_view::npos) {
      words.emplace_back(commandLine.substr(start));
      return words;
    }
    words.emplace_back(commandLine.substr(start, blank - start));
    start = blank + 1;
  }
}

}  // namespace control_center
