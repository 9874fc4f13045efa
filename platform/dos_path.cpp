// Visible names
// -------------
// How a host name shows is set out in dos_path.h. Here, the "plain form" of a host name is its
// code page 437 form folded by upperCp437, with leading blanks and trailing blanks and dots
// taken off; a name is "lossy" when that form does not carry it unchanged: a character without
// a code page 437 form, a byte that is no valid UTF-8, a control character, a backslash, a
// colon, "*" or "?" (each shown as '_'), or blanks or dots that were taken off.
//
// Within one directory the plain form goes to the first lossless name of each group of names
// with the same plain form, taken in byte order of the host names. Every other name (the later
// members of a group, every lossy name) gets a tag "~N" before the extension of its plain form:
// the smallest N >= 1 that gives a name not yet taken, the host names again taken in byte order.
// So for "README.TXT" and "readme.txt" the first shows as README.TXT and the second as
// README~1.TXT, and "X.TXT " shows as X~1.TXT. The visible names stay the same from call to
// call as long as the directory keeps its entries.

#include "dos_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "basic_text.h"
#include "cp437.h"
#include "dir_name_cache.h"
#include "run_error.h"

namespace platform {

namespace {

struct PlainForm {
  std::string name;
  bool lossy = false;
};

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters a name shows as '_': those a DOS-form path cannot hold as part of a name, and the
// wildcards, which a typed name would turn into a pattern.
constexpr bool unshowable(uint8_t c) { return c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '*' || c == '?'; }

PlainForm plainForm(std::string_view hostName) {
  PlainForm form;
  form.name.resize(hostName.size());
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < hostName.size()) {
    const auto byte = static_cast<uint8_t>(hostName[i]);
    if (byte >= 0x20 && byte < 0x7F) {  // plain ASCII, the usual case
      ++i;
      if (unshowable(byte)) {
        form.name[out++] = '_';
        form.lossy = true;
      } else {
        form.name[out++] = upperAscii(static_cast<char>(byte));  // as upperCp437 folds ASCII
      }
      continue;
    }
    const auto u = decodeUtf8(hostName, i);
    if (!u) {
      ++i;
      form.name[out++] = '_';
      form.lossy = true;
      continue;
    }
    const auto c = unicodeToCp437(*u);
    if (!c || unshowable(*c)) {
      form.name[out++] = '_';
      form.lossy = true;
      continue;
    }
    form.name[out++] = upperCp437(static_cast<char>(*c));
  }
  form.name.resize(out);
  // Typed names lose leading and trailing blanks and trailing dots, so a shown name has none.
  const std::size_t first = form.name.find_first_not_of(' ');
  std::size_t end = form.name.size();
  while (end > 0 && (form.name[end - 1] == ' ' || form.name[end - 1] == '.')) --end;
  if (first != 0 || end != form.name.size()) {
    form.name = first < end ? form.name.substr(first, end - first) : std::string();
    form.lossy = true;
  }
  return form;
}

// Is `typed` (code page 437) a name that shows as itself? Then the host name it spells is the
// first of its group in byte order, so an entry of that name shows under `typed` and no other
// entry does: every capital's Unicode character comes before those of the letters folded onto
// it, and cp437ToUtf8 picks the first of the characters a byte stands for.
bool showsAsItself(const std::string& typed, const std::string& host) {
  if (std::all_of(typed.begin(), typed.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    // Plain ASCII, the usual case, is told without working out the plain form.
    const auto shows = [](char c) {
      return c >= 0x20 && c < 0x7F && !unshowable(static_cast<uint8_t>(c)) && !(c >= 'a' && c <= 'z');
    };
    return !typed.empty() && typed.front() != ' ' && typed.back() != ' ' && typed.back() != '.' &&
           std::all_of(typed.begin(), typed.end(), shows);
  }
  const PlainForm form = plainForm(host);
  return !form.lossy && form.name == typed;
}

std::string withTag(const std::string& name, unsigned n) {
  const std::string tag = "~" + std::to_string(n);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + tag;
  return name.substr(0, dot) + tag + name.substr(dot);
}

DirNameCache& nameCache() { return sharedNameCache(); }

std::string joinHost(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string currentHostDirectory() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) throwErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
}

constexpr bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A host path being built: relative to the current directory while `path` does not start
// with "/", the current directory itself while it is empty.
struct HostWalk {
  std::string path;

  std::string dirArgument() const { return path.empty() ? std::string(".") : path; }
  std::string child(const std::string& name) const { return path.empty() ? name : joinHost(path, name); }
};

// The visible name of `hostName` inside `hostDir`.
std::string visibleNameIn(const std::string& hostDir, const std::string& hostName) {
  if (auto visible = nameCache().visibleNameOf(hostDir, hostName)) return std::move(*visible);
  return plainForm(hostName).name;
}

std::vector<std::string> splitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    if (i > start) parts.emplace_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// Takes `walk` one name further: to the entry that shows under the typed name `name` (folded
// as the listing folds), else to the host name `typedHost` spelt as typed; `plain` tells whether
// the typed name shows as itself. Below a name that matches nothing, nothing can match, so once
// `missing`, the rest is kept as typed. `resolved.entry` is the status of the entry reached, when
// it was looked at.
void stepInto(HostWalk& walk, const std::string& name, const std::string& typedHost, bool plain, bool& missing,
              ResolvedDosPath& resolved) {
  std::string candidate = walk.child(typedHost);
  resolved.entry.reset();
  if (!missing) {
    const std::string dir = walk.dirArgument();
    struct stat st {};
    // A name that shows as itself is looked at directly (one call, and it needs no listing)
    // unless a listing kept of the directory says its entries mostly show under other names;
    // the listing only chooses the order here.
    DirNameCache::KeptLookup kept = nameCache().keptLookup(dir, plain);
    if (kept.lookDirectly && ::lstat(candidate.c_str(), &st) == 0) {
      resolved.entry = st;
    } else if (const auto listing = kept.lookDirectly ? nameCache().keptListing(dir) : std::move(kept.listing)) {
      // A listing that is current answers for every entry without a look at it.
      const auto at = listing->indexOfVisible(plain ? name : upperCase(name));
      if (at) candidate = walk.child(listing->hostNames[*at]);
      else missing = !listing->indexOfHost(typedHost);
    } else if (auto found = nameCache().hostNameOf(dir, upperCase(name))) {
      candidate = walk.child(*found);
    } else if (::lstat(candidate.c_str(), &st) == 0) {
      // No entry shows under this name, but one is called so (a directory that may be
      // searched and not read, or a name typed byte for byte as the host has it).
      resolved.entry = st;
    } else {
      missing = true;
    }
  }
  walk.path = std::move(candidate);
}

// Is `dosPath` one name alone, in printable ASCII, neither "." nor ".." nor with a drive? Then it
// is relative, and its host spelling is itself. `plain` tells, for such a name, whether it shows
// as itself (showsAsItself), worked out in the same pass.
struct SingleName {
  bool single = false;
  bool plain = false;
};

// For each byte: kNotInName, when a single ASCII name cannot hold it; kNotShown, when a name
// holding it does not show as itself.
constexpr uint8_t kNotInName = 1;
constexpr uint8_t kNotShown = 2;
constexpr std::array<uint8_t, 256> kNameByteKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const bool inName = c >= 0x20 && c < 0x7F && !isSeparator(static_cast<char>(c));
    const bool shown = !unshowable(static_cast<uint8_t>(c)) && !(c >= 'a' && c <= 'z');
    kinds[static_cast<std::size_t>(c)] = static_cast<uint8_t>((inName ? 0 : kNotInName) | (shown ? 0 : kNotShown));
  }
  return kinds;
}();

SingleName singleAsciiName(const std::string& dosPath) {
  if (dosPath.empty() || dosPath == "." || dosPath == ".." || (dosPath.size() >= 2 && dosPath[1] == ':')) return {};
  uint8_t kinds = 0;
  for (const char c : dosPath) kinds |= kNameByteKinds[static_cast<uint8_t>(c)];
  if ((kinds & kNotInName) != 0) return {};
  const bool plain =
      (kinds & kNotShown) == 0 && dosPath.front() != ' ' && dosPath.back() != ' ' && dosPath.back() != '.';
  return {true, plain};
}

// A name that names no entry is taken as the host name of a file to create; one holding "*" or
// "?" is a pattern, never the name of one file, so it is refused.
void refuseWildcardName(const std::string& name) {
  if (name.find_first_of("*?") != std::string::npos) throw RunError(kBadFileName);
}

}  // namespace

std::vector<std::string> visibleNames(const std::vector<std::string>& hostNames, NameIndex* index) {
  const std::size_t count = hostNames.size();
  std::vector<PlainForm> forms;
  forms.reserve(count);
  for (const auto& name : hostNames) forms.push_back(plainForm(name));

  // The usual case: every name is lossless and no two share a plain form, so each shows as it.
  if (std::none_of(forms.begin(), forms.end(), [](const PlainForm& form) { return form.lossy; })) {
    std::vector<std::string> visible(count);
    for (std::size_t i = 0; i < count; ++i) visible[i] = std::move(forms[i].name);
    NameIndex made;
    if (made.build(visible)) {
      if (index != nullptr) *index = std::move(made);
      return visible;
    }
    for (std::size_t i = 0; i < count; ++i) forms[i].name = std::move(visible[i]);
  }

  // The names of each plain form: the one that shows plainly (the first lossless one in byte
  // order), and the others, which get tags. A tag "~N" before the extension can be read back
  // into its plain form and N, so tags of different groups never meet, and each group is tagged
  // on its own; a tag only has to pass by the plain names of all groups.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Group {
    std::size_t plain = kNone;
    std::vector<std::size_t> tagged;
  };
  std::unordered_map<std::string_view, Group> groups;
  groups.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Group& group = groups[forms[i].name];
    if (forms[i].lossy) {
      group.tagged.push_back(i);
    } else if (group.plain == kNone) {
      group.plain = i;
    } else if (hostNames[i] < hostNames[group.plain]) {
      group.tagged.push_back(group.plain);
      group.plain = i;
    } else {
      group.tagged.push_back(i);
    }
  }
  std::vector<std::string> visible(count);
  const auto takenPlainly = [&](const std::string& name) {
    const auto at = groups.find(name);
    return at != groups.end() && at->second.plain != kNone;
  };
  for (auto& [name, group] : groups) {
    if (group.plain != kNone) visible[group.plain] = forms[group.plain].name;
    if (group.tagged.empty()) continue;
    std::sort(group.tagged.begin(), group.tagged.end(),
              [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
    unsigned n = 1;
    for (const std::size_t i : group.tagged) {
      std::string candidate = withTag(forms[i].name, n);
      while (takenPlainly(candidate)) candidate = withTag(forms[i].name, ++n);
      ++n;
      visible[i] = std::move(candidate);
    }
  }
  if (index != nullptr) index->build(visible);
  return visible;
}

ResolvedDosPath resolveDosPath(const std::string& dosPath) {
  ResolvedDosPath resolved;
  // A name in the current directory, the usual case of a run over the matches of a search, is
  // resolved without taking the path apart.
  if (const SingleName single = singleAsciiName(dosPath); single.single) {
    HostWalk walk;
    bool missing = false;
    stepInto(walk, dosPath, dosPath, single.plain, missing, resolved);
    if (missing) refuseWildcardName(dosPath);
    resolved.hostPath = std::move(walk.path);
    return resolved;
  }
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char drive = upperAscii(rest[0]);
    if (drive < 'A' || drive > 'Z') throw RunError(kBadFileName);
    if (drive != 'C') throw RunError(kPathNotFound);
    rest.remove_prefix(2);
  }
  if (rest.empty() && dosPath.empty()) throw RunError(kBadFileName);
  const bool fromRoot = !rest.empty() && isSeparator(rest.front());

  // "." and ".." act on the names alone, so they are applied before anything is looked up; a
  // ".." above the typed names leaves the current directory (and stops at the root).
  std::vector<std::string> names;
  std::size_t upward = 0;
  for (std::string& part : splitComponents(rest)) {
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 0x20) throw RunError(kBadFileName);
    }
    if (part == ".") continue;
    if (part == "..") {
      if (!names.empty()) names.pop_back();
      else ++upward;
      continue;
    }
    names.push_back(std::move(part));
  }
  HostWalk walk;
  if (fromRoot) {
    walk.path = "/";
  } else if (upward > 0) {
    walk.path = currentHostDirectory();
    for (; upward > 0 && walk.path != "/"; --upward) {
      const auto slash = walk.path.rfind('/');
      walk.path.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    }
  }

  std::vector<std::string> typedHost;
  std::vector<bool> plain;  // does the typed name show as itself?
  typedHost.reserve(names.size());
  plain.reserve(names.size());
  bool allPlain = true;
  for (const std::string& name : names) {
    typedHost.push_back(cp437ToUtf8(name));
    plain.push_back(showsAsItself(name, typedHost.back()));
    allPlain = allPlain && plain.back();
  }

  // The common case first: every name is a host name that shows as typed.
  if (names.size() > 1 && allPlain) {
    HostWalk exact = walk;
    for (const std::string& name : typedHost) exact.path = exact.child(name);
    struct stat st {};
    if (::lstat(exact.path.c_str(), &st) == 0) {
      resolved.hostPath = std::move(exact.path);
      resolved.entry = st;
      return resolved;
    }
  }
  // Name by name otherwise.
  bool missing = false;
  for (std::size_t i = 0; i < names.size(); ++i) stepInto(walk, names[i], typedHost[i], plain[i], missing, resolved);
  if (missing && !names.empty()) refuseWildcardName(names.back());
  resolved.hostPath = walk.path.empty() ? std::string(".") : std::move(walk.path);
  return resolved;
}

std::string hostPathOf(const std::string& dosPath) {
  ResolvedDosPath resolved = resolveDosPath(dosPath);
  if (resolved.hostPath.front() == '/') return std::move(resolved.hostPath);
  const std::string here = currentHostDirectory();
  return resolved.hostPath == "." ? here : joinHost(here, resolved.hostPath);
}

std::string dosPathOf(const std::string& hostPath) {
  std::vector<std::string> parts;
  const std::string absolute =
      (!hostPath.empty() && hostPath.front() == '/') ? hostPath : joinHost(currentHostDirectory(), hostPath);
  std::size_t start = 0;
  while (start <= absolute.size()) {
    auto end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string dos = "C:\\";
  std::string hostDir = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) dos += '\\';
    dos += visibleNameIn(hostDir, parts[i]);
    hostDir = joinHost(hostDir, parts[i]);
  }
  return dos;
}

std::string currentDosDirectory() { return dosPathOf(currentHostDirectory()); }

std::string dosPathReaching(const std::string& hostPath) {
  // Links and ".." are the host's to follow: the file's own path from the root, without them.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(hostPath.c_str(), nullptr), &std::free);
  if (!real) throwPathErrno(errno, hostPath);
  struct stat wanted {};
  if (::stat(real.get(), &wanted) != 0) throwPathErrno(errno, hostPath);
  std::string dos = dosPathOf(real.get());
  // The way back through the visible names must end at the same file.
  struct stat reached {};
  const ResolvedDosPath back = resolveDosPath(dos);
  if (::stat(back.hostPath.c_str(), &reached) != 0 || reached.st_dev != wanted.st_dev ||
      reached.st_ino != wanted.st_ino) {
    throw RunError(kPathFileAccessError);
  }
  return dos;
}

std::optional<std::string> shownNameOf(const std::string& hostDir, const std::string& hostName) {
  return nameCache().visibleNameOf(hostDir, hostName);
}

void changeDosDirectory(const std::string& dosPath) {
  const std::string host = hostPathOf(dosPath);
  if (::chdir(host.c_str()) != 0) {
    const int err = errno;
    throw RunError(err == ENOENT ? kPathNotFound : errorNumberFromErrno(err), err);
  }
}

std::vector<char> availableDrives() { return {'C'}; }

}  // namespace platform
