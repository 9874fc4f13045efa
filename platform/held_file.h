// The file an editor holds open, and the name it was opened under. The editor acts on the file it
// holds; its name is looked up again only to follow a replacement made by the file's own user
// (sed -i renames a new file over it), never to go where another user's new name leads.
//
//   BinaryFile held = openForEditing("C:\\TMP\\NOTES.TXT");
//   requireFollowed(followName(held));   // before each save
#pragma once

#include <string>

#include "binary_file.h"

namespace platform {

// Opens the DOS-form path `path` for editing: for reading and writing, or for reading only when
// the file may be read but not written (its saves then fail with 70). The handle holds a shared
// advisory lock (flock) on the file. While another program holds an exclusive one (as one that
// replaces the file may), the open waits for it a little and then opens the name again. Throws
// RunError as BinaryFile does.
BinaryFile openForEditing(const std::string& path);

// Where the host name an edited file was opened under leads now.
enum class NameLeads {
  toHeldFile,     // to the file held open (or it cannot be told: the folder may not be searched)
  toAnotherFile,  // to another file, which is now held instead
  toNothing,      // to no file: the file held stays open, its data readable
  toForeignFile,  // to another file that is not followed: the file held stays
};

// Makes `held` the file that its host name (held.hostPath(), exactly as it was opened; never the
// DOS form shown, which may lead to another file by now, a case twin or a "~N" alias) leads to
// now: its own user may have replaced the file (renamed another over it as sed -i does, removed
// it and made it again) since it was opened. Another file is followed only when it is a regular
// file of the held file's owner, with no other name, that lies where the held file lay or where
// the name itself says (so reached through no symbolic link that the held file was not reached
// through); it is opened without ever being made, and only as the very file looked at. Any other
// file is toForeignFile, and nothing of it is opened. When the open fails, RunError is thrown and
// `held` stays.
NameLeads followName(BinaryFile& held);

// The error a save reports when the name of the edited file leads elsewhere: 53 (File not found)
// when it leads to no file, 75 (Path/File access error) when to a file that is not followed.
// Nothing is thrown for the other two.
void requireFollowed(NameLeads leads);

// A second handle on the held file itself, with the shared lock openForEditing takes; the name
// plays no part. Throws RunError.
BinaryFile reopenForEditing(const BinaryFile& held);

}  // namespace platform
