// The checks the names fuzz target (fuzz/fuzz_names.cpp) makes of one input, shared with the
// test that replays the inputs it found (services/tests/fuzz_regressions/). The input is taken whole as a typed
// DOS-form path, file pattern or search spec, and split at NUL bytes and slashes into the host
// names of one folder; each goes through what takes names straight from the shell or a form:
// resolveDosPath and hostPathOf, the ~N tags of visibleNames, SplitPath, splitSearchSpec and the
// mask matching. Typed paths resolve inside a real folder of awkward names (AwkwardFolder, made
// once, current while an input is checked).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cp437.h"
#include "dir_search.h"
#include "dos_path.h"
#include "kestrun.h"
#include "run_error.h"

namespace kestrel::fuzz {

// The host names the folder holds: the host-name tables of the tests (names that show under ~N
// tags, that differ only in case, that code page 437 lacks, that are no UTF-8, with blanks and
// dots at their ends, with characters a DOS name cannot hold) and a folder with a file in it.
inline const std::vector<std::string>& awkwardNames() {
  static const std::vector<std::string> names = {"README.TXT",
                                                 "readme.txt",
                                                 "Readme.txt",
                                                 "\xC3\x9F.txt",
                                                 "\xC3\x9F.TXT",
                                                 "\xCE\xB2.txt",
                                                 "\xE2\x82\xAC.txt",
                                                 "x\xE2\x82\xAC.txt",
                                                 "\xC2\xA4.txt",
                                                 "\xC3\xA4\xC3\xB6\xC3\xBC.txt",
                                                 "\xE4\xB8\xAD.txt",
                                                 "X.TXT ",
                                                 " LEAD.TXT",
                                                 "TWIN.TXT",
                                                 "twin.txt",
                                                 "X.",
                                                 "X",
                                                 "...",
                                                 "LONGFILENAME.TEXT",
                                                 "a*b.txt",
                                                 "q?.txt",
                                                 "c:d",
                                                 "back\\slash",
                                                 std::string("\x01") + "ctl",
                                                 "\xFF\xFE.bin",
                                                 "A.B.C",
                                                 ".hidden",
                                                 "\xD0\x94\xD0\xBE\xD0\xBA/x.txt",
                                                 "SUB/B.TXT",
                                                 "SUB/b.txt"};
  return names;
}

// A folder of awkwardNames() under TMPDIR, removed with the object.
class AwkwardFolder {
 public:
  AwkwardFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kestrel-names.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (const std::string& name : awkwardNames()) {
      const auto slash = name.find('/');
      if (slash != std::string::npos) ::mkdir((path_ + "/" + name.substr(0, slash)).c_str(), 0755);
      const std::string file = path_ + "/" + name;
      FILE* out = std::fopen(file.c_str(), "wb");
      if (out == nullptr) std::abort();
      std::fputs(name.c_str(), out);
      std::fclose(out);
      const std::string top = name.substr(0, slash);
      if (std::find(top_.begin(), top_.end(), top) == top_.end()) top_.push_back(top);
    }
    shown_ = platform::visibleNames(top_);
  }
  ~AwkwardFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  AwkwardFolder(const AwkwardFolder&) = delete;
  AwkwardFolder& operator=(const AwkwardFolder&) = delete;
  const std::string& path() const { return path_; }
  // What the folder's entries show as.
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  std::string path_;
  std::vector<std::string> top_, shown_;
};

namespace detail {

inline char folded(char c) {
  if (static_cast<uint8_t>(c) < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return platform::upperCp437(c);
}

// The masks as DOS reads them, written out the slow way: "*" any run, "?" one character, letters
// folded; a mask ending in ".*" also takes a name without a dot.
inline bool globSlowly(std::string_view pattern, std::string_view name) {
  // reach[j]: the pattern so far matches the first j characters of the name.
  std::vector<char> reach(name.size() + 1, 0);
  reach[0] = 1;
  for (const char p : pattern) {
    std::vector<char> next(name.size() + 1, 0);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (p == '*') next[j] = reach[j] || (j > 0 && next[j - 1]);
      else if (j > 0) next[j] = reach[j - 1] && (p == '?' || folded(p) == folded(name[j - 1]));
    }
    reach.swap(next);
  }
  return reach[name.size()] != 0;
}
inline bool masksSlowly(const std::string& pattern, const std::string& name) {
  if (globSlowly(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
         name.find('.') == std::string::npos &&
         globSlowly(std::string_view(pattern).substr(0, pattern.size() - 2), name);
}

inline bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline bool hasComponent(const std::string& path, std::string_view component) {
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    if (std::string_view(path).substr(from, to - from) == component) return true;
    from = to + 1;
  }
  return false;
}

// The problem with a typed path inside `folder`, empty when there is none.
inline std::string typedPathProblem(const std::string& typed, const std::string& folder) {
  try {
    const std::string absolute = platform::hostPathOf(typed);
    if (absolute.empty() || absolute.front() != '/') return "hostPathOf gave a path that is not absolute: " + absolute;
    if (hasComponent(absolute, ".") || hasComponent(absolute, "..")) return "hostPathOf left . or .. in " + absolute;
  } catch (const platform::RunError&) {
  }
  platform::ResolvedDosPath resolved;
  try {
    resolved = platform::resolveDosPath(typed);
  } catch (const platform::RunError&) {
    return {};
  }
  const std::string& host = resolved.hostPath;
  if (host.empty()) return "resolveDosPath gave an empty path";
  const bool relative = host.front() != '/';
  if (relative && hasComponent(host, "..")) return "a relative result leaves the current folder: " + host;
  if (!resolved.entry) return {};
  struct stat now {};
  if (::lstat(host.c_str(), &now) != 0 || !sameFile(now, *resolved.entry))
    return "the entry resolveDosPath found is not the one its path names: " + host;
  // Inside the folder, the DOS-form path that reaches the file now leads back to it: a ~N tag
  // names the one host file that shows under it.
  if (!relative && host.compare(0, folder.size() + 1, folder + "/") != 0) return {};
  std::string dos;
  try {
    dos = platform::dosPathReaching(host);
  } catch (const platform::RunError& e) {
    return "no DOS-form path reaches " + host + " (error " + std::to_string(e.number()) + ")";
  }
  try {
    const platform::ResolvedDosPath back = platform::resolveDosPath(dos);
    struct stat reached {};
    if (::lstat(back.hostPath.c_str(), &reached) != 0 || !sameFile(reached, now) ||
        (back.entry && !sameFile(*back.entry, now)))
      return dos + " does not lead back to " + host + " but to " + back.hostPath;
  } catch (const platform::RunError& e) {
    return dos + " (reaching " + host + ") does not resolve: error " + std::to_string(e.number());
  }
  return {};
}

inline std::string splitProblem(const std::string& typed) {
  std::string drive, directory, name;
  int16_t driveLength = -1, directoryLength = -1, nameLength = -1;
  kestrun::SplitPath(typed, drive, driveLength, directory, directoryLength, name, nameLength);
  if (driveLength < 0 || driveLength > 1 || directoryLength < 0 || nameLength < 0)
    return "SplitPath: a length out of range";
  if (drive.empty() || directory.size() < 256 || name.size() < 256) return "SplitPath: a buffer shorter than its size";
  if (drive.size() < static_cast<std::size_t>(driveLength) ||
      directory.size() < static_cast<std::size_t>(directoryLength) ||
      name.size() < static_cast<std::size_t>(nameLength))
    return "SplitPath: a length past its buffer";
  const std::string dir = directory.substr(0, static_cast<std::size_t>(directoryLength));
  const std::string last = name.substr(0, static_cast<std::size_t>(nameLength));
  if (last.find_first_of("\\/") != std::string::npos) return "SplitPath: a separator in the name " + last;
  if (dir.find('/') != std::string::npos) return "SplitPath: '/' kept in the directory " + dir;
  if (dir.size() > 1 && dir.back() == '\\') return "SplitPath: the directory ends in '\\': " + dir;
  // Nothing is lost but the drive's colon and separators.
  std::size_t kept = static_cast<std::size_t>(driveLength) + dir.size() + last.size();
  std::size_t given = 0;
  for (const char c : typed) given += (c == '\\' || c == '/') ? 0 : 1;
  for (const char c : dir) kept -= c == '\\' ? 1 : 0;
  if (driveLength == 1) given -= 1;  // the colon
  if (given != kept && typed.size() < 32767) return "SplitPath lost or made characters";
  return {};
}

inline std::string maskProblem(const std::string& pattern, const std::string& name) {
  if (pattern.size() > 256 || name.size() > 256) return {};
  const bool fast = platform::WildcardPattern(pattern).matches(name);
  if (fast != platform::wildcardMatch(pattern, name)) return "wildcardMatch and WildcardPattern differ";
  if (fast != masksSlowly(pattern, name))
    return std::string("the mask ") + (fast ? "matches" : "does not match") + " a name it should " +
           (fast ? "not" : "") + ": " + pattern + " / " + name;
  if (name.find_first_of("*?") == std::string::npos && !platform::WildcardPattern(name).matches(name))
    return "a name without wildcards does not match itself: " + name;
  return {};
}

// Capitals and digits, one to eight, then perhaps a dot and one to three more.
inline bool isPlainDosName(const std::string& name) {
  const auto plain = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || !std::all_of(base.begin(), base.end(), plain)) return false;
  if (dot == std::string::npos) return true;
  return !extension.empty() && extension.size() <= 3 && std::all_of(extension.begin(), extension.end(), plain);
}

inline std::string visibleNamesProblem(const std::vector<std::string>& hostNames) {
  const std::vector<std::string> visible = platform::visibleNames(hostNames);
  if (visible.size() != hostNames.size()) return "visibleNames gave another count";
  std::set<std::string> seen;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const std::string& v = visible[i];
    const std::string& host = hostNames[i];
    if (v.empty()) return "an empty visible name";
    if (!seen.insert(v).second) return "two entries show as " + v;
    for (const char c : v)
      if (c >= 'a' && c <= 'z') return "a visible name in small letters: " + v;
    // The rules: a name they carry unchanged shows so (capitals and digits, eight and three;
    // nothing sorts before it that shows alike), and a name with a character that cannot be
    // shown or typed, or with blanks or a dot at its ends, shows under a tag.
    if (isPlainDosName(host) && v != host) return host + " shows as " + v;
    const bool awkward = host.front() == ' ' || host.back() == ' ' || host.back() == '.' ||
                         host.find_first_of(std::string_view("\\:*?\x7F", 5)) != std::string::npos ||
                         std::any_of(host.begin(), host.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; });
    if (awkward && v.find('~') == std::string::npos) return "the name " + host + " shows as " + v + ", with no tag";
  }
  return {};
}

}  // namespace detail

// The folder is the current directory while the object lives (the fuzzer's own relative paths
// stay as they were between inputs).
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (back_ < 0 || ::chdir(folder.c_str()) != 0) std::abort();
  }
  ~InFolder() {
    if (::fchdir(back_) != 0) std::abort();
    ::close(back_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int back_;
};

// Every check over one input, made inside `folder`; empty when all hold, else what failed. Throws
// nothing: an exception other than RunError from the code under test is a problem.
inline std::string namesProblem(std::string_view input, const AwkwardFolder& awkward) {
  const std::string& folder = awkward.path();
  const InFolder inside(folder);
  try {
    const std::string typed(input);
    std::string problem = detail::typedPathProblem(typed, folder);
    if (problem.empty()) problem = detail::splitProblem(typed);
    if (!problem.empty()) return problem;
    const platform::SearchSpec spec = platform::splitSearchSpec(typed);
    if (spec.directory + spec.pattern != typed) return "splitSearchSpec lost characters";

    // The host names of one folder: the input split at NUL bytes and slashes, each once.
    std::vector<std::string> hostNames;
    std::set<std::string> distinct;
    std::size_t from = 0;
    while (from <= input.size() && hostNames.size() < 64) {
      std::size_t to = input.find_first_of(std::string_view("\0/", 2), from);
      if (to == std::string_view::npos) to = input.size();
      const std::string name(input.substr(from, to - from));
      if (!name.empty() && name != "." && name != ".." && distinct.insert(name).second) hostNames.push_back(name);
      from = to + 1;
    }
    problem = detail::visibleNamesProblem(hostNames);
    if (!problem.empty()) return problem;
    // The pattern against what the folder's names show as, and each name as a pattern.
    const std::vector<std::string> visible = platform::visibleNames(hostNames);
    for (const std::string& name : visible) {
      problem = detail::maskProblem(spec.pattern, name);
      if (problem.empty() && !hostNames.empty()) problem = detail::maskProblem(name, visible.front());
      if (!problem.empty()) return problem;
    }
    // And against what the folder's own entries show as.
    for (const std::string& name : awkward.shown()) {
      problem = detail::maskProblem(spec.pattern, name);
      if (!problem.empty()) return problem;
    }
    return {};
  } catch (const platform::RunError&) {
    return {};
  } catch (const std::exception& e) {
    return std::string("an exception that is no RunError: ") + e.what();
  }
}

}  // namespace kestrel::fuzz
