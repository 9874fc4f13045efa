// The suite's DOS-form paths on the host file system.
//
// Drive C: is the host root. "\" and "/" both separate directories on input; "\" is shown.
//
// Names: one visible name, one host file
// --------------------------------------
// Every entry of a directory shows under a visible name of its own, in code page 437 with its
// letters in capitals (upperCp437 in cp437.h: a-z and the accented small letters whose capital
// code page 437 holds, such as a-umlaut). A name that these rules carry unchanged shows in that
// form; so do names longer than eight plus three characters, whole. Any other name gets a tag
// "~N" before its extension: a later name of a group that shows alike (in byte order of the
// host names: "TWIN.TXT" shows plainly, "twin.txt" as TWIN~1.TXT), and every name with a
// character that cannot be shown or typed as part of a name (no code page 437 form, no valid
// UTF-8, a control character, "\", ":", "*", "?", each shown as '_') or with leading blanks,
// trailing blanks or trailing dots (" LEAD.TXT" shows as LEAD~1.TXT, "X." as X~1).
//
// A typed path resolves component by component the same way, whatever case it is typed in: a
// name folded by upperCp437 names the entry that shows under it ("twin.txt", "Twin.Txt" and
// "TWIN.TXT" all reach the host file TWIN.TXT, "twin~1.txt" reaches twin.txt). Only a name that
// no entry shows under is taken as the host name it spells, so a new file can be named, and an
// entry of a directory that may be searched but not read can still be reached by its host name.
//
// Only drive C exists; a path naming another drive raises 76 "Path not found", as a path
// through a missing directory does. "C:X" is relative to the current directory.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform {

class NameIndex;

// A DOS-form path resolved for the host's file calls.
struct ResolvedDosPath {
  // The host path: absolute, or relative to the current directory ("." for that directory
  // itself) when the DOS-form path was relative and stayed inside the current directory.
  std::string hostPath;
  // The status of the entry itself (links not followed), when resolving found it anyway.
  std::optional<struct stat> entry;
};

// Resolves a DOS-form path as hostPathOf does, but leaves a relative path relative, so the
// current directory need not be looked up. Throws as hostPathOf does.
ResolvedDosPath resolveDosPath(const std::string& dosPath);

// The host path that a DOS-form path names (one from the root, or one relative to the current
// directory).
// Components that do not exist are kept as typed, so the result can name a file to create.
// The result is absolute; "." and ".." are applied to the names, and ".." at the root stays there.
// Throws RunError 76 when a drive other than C: is named, 64 for an empty path, a name with a
// control character, or a last name that names no entry and holds "*" or "?" (a pattern, which
// names no one file to create).
std::string hostPathOf(const std::string& dosPath);

// The DOS-form path of a host path: "/home/me" -> "C:\HOME\ME", "/" -> "C:\".
std::string dosPathOf(const std::string& hostPath);

// The DOS-form path that reaches the existing host file `hostPath` (absolute, or relative to the
// current directory) now: each directory and the file under the name it shows as at this moment,
// so a name that another program's new entry has moved to another tag is still reached. Throws
// RunError 53 when `hostPath` names nothing, 75 when no DOS-form path reaches it (a directory on
// the way that may be searched but not read hides how its entries show).
std::string dosPathReaching(const std::string& hostPath);

// The name the entry `hostName` of the host directory `hostDir` shows as now; nullopt when the
// directory holds no such entry (any more) or cannot be read.
std::optional<std::string> shownNameOf(const std::string& hostDir, const std::string& hostName);

// The current directory as a DOS-form path ("C:\HOME\ME").
std::string currentDosDirectory();

// Changes the current directory; throws RunError 76 when it is missing.
void changeDosDirectory(const std::string& dosPath);

// The visible (DOS-form, upper-case) name of each entry of a host directory, in the same order
// as `hostNames`; names are distinct within the list. `index`, when given, is left indexing them.
std::vector<std::string> visibleNames(const std::vector<std::string>& hostNames, NameIndex* index = nullptr);

// The drives the suite offers, as letters ("C").
std::vector<char> availableDrives();

}  // namespace platform
