// The tools the Control Center starts: which program file each one is, whether it asks for
// options first, and the command line it is given.
//
//   const ToolEntry& tool = toolEntry(ToolId::Clockset);
//   std::string path = toolPath(ownProgramPath, tool.programFile);   // C:\TOOLS\CLOCKSET
//   std::string line = toolCommandLine(tool, typedOptions, noHi);    // what the tool reads
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace control_center {

enum class ToolId { Hexcraft, Pageview, Clockset, Slicer, Tailwipe };

// How a tool's command line is made from the typed options and the "/NOHI" switch.
enum class CommandLineRule {
  NoHiOnly,         // "/NOHI" when the Control Center has it, else nothing; no options asked
  NoHiThenOptions,  // "/NOHI" directly in front of the typed options when the Control Center has it
  Options,          // the typed options, never "/NOHI"
  Nothing,          // no command line at all; no options asked
};

struct ToolEntry {
  ToolId id;
  std::string_view button;  // the main menu's button for the tool
  // The tool's program file beside the Control Center, as a DOS-form name. The suite's programs
  // carry no extension on this system: "HEXCRAFT" names the program file hexcraft.
  std::string_view programFile;
  // The title of the option prompt; empty for the tools that take no options.
  std::string_view promptTitle;
  CommandLineRule rule;
};

// The five tools in the order of their buttons.
const std::array<ToolEntry, 5>& launchTable();
const ToolEntry& toolEntry(ToolId id);

// The command line `tool` receives, given the typed options (used unchanged: not trimmed, not
// converted) and whether the Control Center's own command line holds "/NOHI".
std::string toolCommandLine(const ToolEntry& tool, std::string_view options, bool noHi);

// The full path of a tool's program file: the drive and directory of the Control Center's own
// program path, one "\", then the file name. Neither the current directory nor a search path
// plays a part.
std::string toolPath(const std::string& ownProgramPath, std::string_view programFile);

// A command line as the separate words a program is started with. It is split at every blank, so
// blanks in a row leave empty words between them, and the words joined again with single blanks
// give back exactly the command line. An empty command line has no words.
std::vector<std::string> commandLineWords(std::string_view commandLine);

}  // namespace control_center
