// A file list: the files of one directory (its path) whose names match a pattern, sorted by
// name, with a selected file name. Setting the path or the pattern to another value refills the
// list and raises the path change or pattern change event. A click selects (click event), a
// double-click raises double-click.
//
// applyFileName() takes a name as typed into a file dialog: a drive or directory part becomes
// the new path; a name with "*" or "?" becomes the new pattern (the pattern in use reads the
// directory again); a name of a file in the list is
// selected (click) and chosen (double-click); the name of a subdirectory (or "." or "..")
// enters it, so "C:\TMP" goes to that directory as "C:\TMP\" does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_system.h"
#include "list_box.h"

namespace forms {

class FileList : public ListBox {
 public:
  FileList(Form& form, std::string name, Rect rect, int tabIndex, std::string pattern = "*.*");
  FileList(Control& container, std::string name, Rect rect, int tabIndex, std::string pattern = "*.*");

  // The directory; before any is set, the current directory of the file system.
  std::string path() const;
  // Does the list know its directory? False while the current directory of the file system
  // cannot be read and no other path has been set.
  bool hasPath() const;
  // Throws RunError 76 for a directory that does not exist, keeping the old path and list.
  // Works also when the list knows no path (see DirList::setPath).
  void setPath(const std::string& typed);
  const std::string& pattern() const { return pattern_; }
  void setPattern(const std::string& pattern);
  // The selected file name, "" when none.
  std::string fileName() const { return text(); }
  // The name the file listed under the selected entry shows as now: another program's new name
  // may have moved that file to another "~N" tag since the list was read, and the entry still
  // stands for the file it showed. nullopt when that file is gone; the selected name as it stands
  // when no line is selected or the file system keeps no host files.
  std::optional<std::string> selectedNameNow() const;
  // What applyFileName made of a typed name.
  enum class Applied {
    Path,      // a drive or directory part alone, or the name of a subdirectory: a new path
    Pattern,   // a name with "*" or "?": a new pattern
    Chosen,    // the name of a file in the list: selected and chosen
    NotFound,  // a name that is neither a file of the list nor a subdirectory
  };
  Applied applyFileName(const std::string& typed);
  // Reads the directory again. A directory that cannot be read any more empties the list and
  // throws its RunError (76 for one that is gone).
  void refreshList();

  std::function<void()> onPathChange;
  std::function<void()> onPatternChange;

  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void saveDesign() override;
  void restoreDesign() override;

 protected:
  // A name wider than the list shows its end, the cut marked with "..." as the path labels
  // mark theirs, so a long name never passes for a shorter one.
  std::string shownText(int index) const override;

 private:
  void ensureFilled() const;
  void fill(std::vector<ListedFile> files);
  std::vector<ListedFile> listed_;  // what each line stands for, in the order shown
  std::string path_;
  std::string pattern_;
  std::string designPattern_;
};

}  // namespace forms
