#include "file_system.h"

#include "basic_text.h"

namespace forms {

char driveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    char c = path[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return c;
  }
  return 0;
}

SplitName splitFileName(const std::string& typed) {
  auto cut = typed.find_last_of("\\/:");
  if (cut == std::string::npos) return {{}, typed};
  // The separator stays with the directory part: "D:X.TXT" gives "D:" and "X.TXT", and "C:\TMP\"
  // gives an empty name.
  return {typed.substr(0, cut + 1), typed.substr(cut + 1)};
}

bool hasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::vector<ListedFile> FileSystem::listedFiles(const std::string& path, const std::string& pattern) const {
  std::vector<ListedFile> listed;
  for (std::string& name : files(path, pattern)) listed.push_back({std::move(name), {}, {}});
  return listed;
}

std::optional<std::string> FileSystem::nameNow(const ListedFile& file) const { return file.name; }

std::string FileSystem::resolve(const std::string& base, const std::string& typedIn) const {
  std::string typed = platform::upperCase(typedIn);
  char drive = driveOf(typed);
  std::string rest = drive ? typed.substr(2) : typed;
  std::string start;
  if (!drive) drive = driveOf(base) ? driveOf(base) : 'C';
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    start = "";
  } else {
    // Relative to the list's directory; to the drive's current directory when the path names
    // another drive, or when the list knows no directory yet (`base` empty).
    const bool otherDrive = driveOf(typed) && driveOf(typed) != driveOf(base);
    // With base "C:\DIR", "D:X" starts in the current directory of D, while "C:X" and "X" start in
    // C:\DIR.
    std::string from = otherDrive || base.empty() ? currentDirectory(drive) : base;
    start = from.size() > 2 ? from.substr(2) : std::string();
  }
  std::vector<std::string> parts;
  auto addParts = [&](const std::string& s) {
    std::string piece;
    // The index runs one past the end so that the last piece is added too.
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == '\\' || s[i] == '/') {
        if (piece == "..") {
          // At the root ".." has nothing to remove, so "C:\DIR" with "..\..\X" gives "C:\X".
          if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
          parts.push_back(piece);
        }
        piece.clear();
      } else {
        piece += s[i];
      }
    }
  };
  addParts(start);
  addParts(rest);
  std::string out(1, drive);
  out += ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

}  // namespace forms
