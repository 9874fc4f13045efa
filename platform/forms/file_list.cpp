#include "file_list.h"

#include <algorithm>

#include "application.h"
#include "basic_text.h"
#include "caption_text.h"
#include "file_system.h"
#include "run_error.h"

namespace forms {

FileList::FileList(Form& form, std::string name, Rect rect, int tabIndex, std::string pattern)
    : ListBox(form, std::move(name), rect, tabIndex), pattern_(std::move(pattern)) {}

FileList::FileList(Control& container, std::string name, Rect rect, int tabIndex, std::string pattern)
    : ListBox(container, std::move(name), rect, tabIndex), pattern_(std::move(pattern)) {}

namespace {
std::vector<ListedFile> sortedFiles(FileSystem& fs, const std::string& path, const std::string& pattern) {
  std::vector<ListedFile> files = fs.listedFiles(path, pattern.empty() ? "*.*" : pattern);
  std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return files;
}
}  // namespace

void FileList::fill(std::vector<ListedFile> files) {
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const ListedFile& file : files) names.push_back(file.name);
  listed_ = std::move(files);
  replaceItems(std::move(names), -1);
}

void FileList::ensureFilled() const {
  if (!path_.empty()) return;
  auto* self = const_cast<FileList*>(this);
  FileSystem& fs = app().fileSystem();
  std::string cur = fs.currentDirectory('C');
  self->fill(sortedFiles(fs, cur, pattern_));
  self->path_ = cur;
}

std::optional<std::string> FileList::selectedNameNow() const {
  const int at = listIndex();
  if (at < 0 || static_cast<std::size_t>(at) >= listed_.size() ||
      listed_[static_cast<std::size_t>(at)].name != fileName())
    return fileName();
  return app().fileSystem().nameNow(listed_[static_cast<std::size_t>(at)]);
}

std::string FileList::path() const {
  ensureFilled();
  return path_;
}

bool FileList::hasPath() const {
  try {
    ensureFilled();
  } catch (const platform::RunError&) {
    return false;
  }
  return true;
}

void FileList::setPath(const std::string& typed) {
  FileSystem& fs = app().fileSystem();
  // As for the directory list: with no readable old path the typed one resolves on its own.
  const std::string old = hasPath() ? path_ : std::string();
  std::string resolved = fs.resolve(old, typed);
  std::vector<ListedFile> files = sortedFiles(fs, resolved, pattern_);  // throws when missing
  path_ = resolved;
  fill(std::move(files));
  if (resolved != old) raise(onPathChange);
}

void FileList::setPattern(const std::string& pattern) {
  if (pattern == pattern_) return;
  pattern_ = pattern;
  if (!path_.empty()) refreshList();
  raise(onPatternChange);
}

void FileList::refreshList() {
  std::string p = path();
  std::vector<ListedFile> files;
  try {
    files = sortedFiles(app().fileSystem(), p, pattern_);
  } catch (const platform::RunError&) {
    // The directory cannot be read any more: its old names are no longer there to choose.
    fill({});
    throw;
  }
  fill(std::move(files));
}

FileList::Applied FileList::applyFileName(const std::string& typedIn) {
  std::string typed = typedIn;
  while (!typed.empty() && typed.front() == ' ') typed.erase(0, 1);
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  SplitName parts = splitFileName(typed);
  if (!parts.directory.empty()) setPath(parts.directory);
  if (parts.name.empty()) return parts.directory.empty() ? Applied::NotFound : Applied::Path;
  if (hasWildcard(parts.name)) {
    // The pattern in use already: the directory is read again, so the list shows what it
    // holds now (and a directory that has gone is reported).
    if (parts.name == pattern_) refreshList();
    else setPattern(parts.name);
    return Applied::Pattern;
  }
  if (parts.name == "." || parts.name == "..") {
    setPath(parts.name);
    return Applied::Path;
  }
  // Names fold as the shown names do (platform::upperCase), so a typed name meets its entry.
  std::string wanted = platform::upperCase(parts.name);
  for (int i = 0; i < listCount(); ++i)
    if (platform::upperCase(list(i)) == wanted) {
      setListIndex(i);
      raise(onDblClick);
      return Applied::Chosen;
    }
  // The name of a subdirectory enters it, as a directory part does ("C:\TMP", "SUB").
  for (const std::string& sub : app().fileSystem().directories(path()))
    if (platform::upperCase(sub) == wanted) {
      setPath(sub);
      return Applied::Path;
    }
  return Applied::NotFound;
}

std::string FileList::shownText(int index) const {
  return shortenKeepingEnd(ListBox::shownText(index), clientArea().width);
}

void FileList::draw(Canvas& canvas, const DrawContext& ctx) const {
  try {
    ensureFilled();
  } catch (const platform::RunError&) {
  }
  ListBox::draw(canvas, ctx);
}

void FileList::saveDesign() {
  ListBox::saveDesign();
  designPattern_ = pattern_;
  restoreDesign();
}

void FileList::restoreDesign() {
  ListBox::restoreDesign();
  pattern_ = designPattern_;
  path_.clear();
  // A loaded list shows the current directory at once; one that cannot be read stays empty.
  try {
    ensureFilled();
  } catch (const platform::RunError&) {
  }
}

}  // namespace forms
