#include "tailwipe_run.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>

#include "banner.h"
#include "basic_text.h"
#include "binary_file.h"
#include "dos_path.h"
#include "marker_filter.h"
#include "marker_pass.h"
#include "run_error.h"

namespace tailwipe {

namespace {

constexpr int kBarCells = 50;
constexpr char kEmptyCell = '\xB1';   // medium shade
constexpr char kFilledCell = '\xB2';  // dark shade

bool existsOnHost(const std::string& dosName) {
  struct stat info {};
  return stat(platform::hostPathOf(dosName).c_str(), &info) == 0;
}

}  // namespace

int TailwipeRun::run(const std::string& commandTail) {
  try {
    platform::printBanner(screen_, "Tailwipe");
    const std::string typedName = platform::trimLeft(commandTail);
    const std::string fileName = platform::upperCase(typedName);
    if (fileName.empty()) {
      screen_.printLine("usage: TAILWIPE.EXE <filename to filter>");
    } else {
      // The name is shown as typed, control bytes too, never as controls.
      screen_.print("Filtering ");
      screen_.printLiterally(fileName);
      screen_.printLine("...");
      filter(typedName, fileName);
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

void TailwipeRun::filter(const std::string& typedName, const std::string& fileName) {
  // The name shown is upper case; an existing file is found whatever its case, and a new one
  // gets the name as it was typed. A blank cannot stand in a DOS file name: a name holding one
  // that names no existing file is two names run together ("A.TXT B.TXT" from a shell's *.TXT),
  // never a file to create.
  const bool exists = existsOnHost(fileName);
  if (!exists && typedName.find(' ') != std::string::npos) throw platform::RunError(platform::kBadFileName);
  platform::BinaryFile file(exists ? fileName : typedName);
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
