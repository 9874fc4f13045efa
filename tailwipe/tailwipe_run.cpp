#include "tailwipe_run.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>

#include "banner.h"
#include "basic_text.h"
#include "binary_file.h"
#include "cp437.h"
#include "dos_path.h"
#include "marker_filter.h"
#include "marker_pass.h"
#include "run_error.h"

namespace tailwipe {

namespace {

constexpr int kBarCells = 50;
constexpr char kEmptyCell = '\xB1';   // medium shade
constexpr char kFilledCell = '\xB2';  // dark shade

bool existsOnHost(const std::string& hostPath) {
  struct stat info {};
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0;
}

// How "Filtering" shows the file: the name as typed, in upper case; a host name with characters
// code page 437 has no form for as the path that file shows under.
std::string shownName(const std::string& typedName, const std::string& hostLine) {
  if (existsOnHost(hostLine) && !platform::utf8ToCp437(hostLine)) {
    try {
      return platform::dosPathOf(hostLine);
    } catch (const platform::RunError&) {
    }
  }
  return platform::upperCase(typedName);
}

// An argument that names an existing host file as the shell handed it (relative to the current
// directory, or absolute) is that file, whatever the DOS rules would make of it: "readme.txt"
// beside README.TXT, a name with characters code page 437 has no form for. Only an argument that
// names no host file is a DOS-form name: an existing file is found whatever its case, and a new
// one gets the name as it was typed. A name that cannot be a DOS name creates nothing: one with
// a character outside code page 437, a blank (two names run together, "A.TXT B.TXT" from a
// shell's *.TXT) or a wildcard (a shell's *.txt that matched nothing).
platform::BinaryFile openNamed(const std::string& typedName, const std::string& hostLine) {
  if (existsOnHost(hostLine)) {
    platform::BinaryFile file(platform::dosPathReaching(hostLine));
    // Another program may have put another file under the name meanwhile.
    if (!file.isNamedBy(hostLine)) throw platform::RunError(platform::kPathFileAccessError);
    return file;
  }
  if (!hostLine.empty() && !platform::utf8ToCp437(hostLine)) throw platform::RunError(platform::kBadFileName);
  const std::string fileName = platform::upperCase(typedName);
  if (existsOnHost(platform::hostPathOf(fileName))) return platform::BinaryFile(fileName);
  if (typedName.find(' ') != std::string::npos) throw platform::RunError(platform::kBadFileName);
  return platform::BinaryFile(typedName);
}

}  // namespace

bool isUnknownOption(const std::string& argument) {
  if (!argument.starts_with('-') || existsOnHost(argument)) return false;
  const auto typed = platform::utf8ToCp437(argument);
  if (!typed) return true;
  try {
    return !existsOnHost(platform::hostPathOf(platform::upperCase(*typed)));
  } catch (const platform::RunError&) {
    return true;  // no DOS name either
  }
}

bool holdsUnknownOption(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments)
    if (isUnknownOption(argument)) return true;
  return false;
}

int TailwipeRun::refuseOption() {
  try {
    platform::printBanner(screen_, "Tailwipe");
    printUsage();
    screen_.flush();
  } catch (const std::exception&) {
    reportFatal(platform::errorNumberOf(std::current_exception()));
    return 1;
  }
  return 2;
}

void TailwipeRun::printUsage() { screen_.printLine("usage: TAILWIPE.EXE <filename to filter>"); }

int TailwipeRun::run(const std::string& commandTail, const std::string& hostLine) {
  try {
    platform::printBanner(screen_, "Tailwipe");
    const std::string typedName = platform::trimLeft(commandTail);
    if (typedName.empty()) {
      printUsage();
    } else {
      // The name is shown as typed, control bytes too, never as controls.
      screen_.print("Filtering ");
      screen_.printLiterally(shownName(typedName, hostLine));
      screen_.printLine("...");
      platform::BinaryFile file = openNamed(typedName, hostLine);
      filter(file);
      screen_.printLine();
      screen_.printLine("Completed...");
    }
    screen_.flush();
    return 0;
  } catch (const std::exception&) {
    reportFatal(platform::errorNumberOf(std::current_exception()));
  }
  return 1;
}

void TailwipeRun::filter(platform::BinaryFile& file) {
  const int64_t length = file.length();
  if (length == 0) {
    screen_.printLine("File is empty!");
    file.close();
    return;
  }
  screen_.toColumnOne();
  screen_.print(std::string(kBarCells, kEmptyCell));
  screen_.flush();

  // The bar is drawn after the first block and then whenever its count of filled cells changes:
  // drawing the same cells again would change nothing on the screen.
  int shownCells = -1;
  HostPassFile host(file);
  wipeFile(host, length, [&](int64_t done) {
    const int cells = progressCells(done, length, kBarCells);
    if (cells == shownCells) return;
    screen_.toColumnOne();
    screen_.print(std::string(static_cast<std::size_t>(cells), kFilledCell));
    screen_.flush();
    shownCells = cells;
  });
  file.close();
}

void TailwipeRun::reportFatal(int errorNumber) {
  screen_.printLine("Error #" + std::to_string(errorNumber) + "...  Unrecoverable, exiting...");
  screen_.printLine("(" + platform::errorText(errorNumber) + ")");
  screen_.flush();
}

}  // namespace tailwipe
