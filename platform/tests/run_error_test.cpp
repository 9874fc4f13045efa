/*
 * Checks how failures become numbered run errors: the text of each number, the mapping from host
 * errno values, the closer look at a path when something is missing, and the number given to an
 * exception of another type. A RunError carries both its number and the errno behind it, and the
 * tests read the two back separately.
 */
#include "run_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "temp_dir.h"

namespace {

using platform::RunError;

TEST(RunError, CarriesNumberErrnoAndStandardText) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {99, "Unprintable error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::errorText(c.number), c.text) << c.number;
    // The same errno goes with every number, which shows that it is stored as given and not
    // derived from the number.
    const RunError error(c.number, EIO);
    EXPECT_STREQ(error.what(), c.text);
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.hostErrno(), EIO);
  }
}

// Several host errors share one number: EACCES, EPERM and EROFS all become 70.
TEST(RunError, MapsHostErrors) {
  const struct {
    int hostErrno;
    int number;
  } cases[] = {
      {ENOENT, 53},       {EACCES, 70},  {EPERM, 70},  {EROFS, 70}, {EISDIR, 75}, {ENOSPC, 61},
      {EDQUOT, 61},       {EFBIG, 61},   {EIO, 57},    {ENOMEM, 7}, {EMFILE, 67}, {ENFILE, 67},
      {ENAMETOOLONG, 64}, {ENOTDIR, 76}, {EEXIST, 58}, {EXDEV, 74},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::errorNumberFromErrno(c.hostErrno), c.number) << c.hostErrno;
  try {
    platform::throwErrno(ENOSPC);
    FAIL() << "no exception";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 61);
    EXPECT_EQ(error.hostErrno(), ENOSPC);
  }
}

class PathErrorTest : public kestrel_test::TempDirTest {};

// ENOENT alone does not say whether the file or its directory is missing, so the parent decides:
// sub exists and gives 53, gone does not and gives 76. A bare name lies in the current directory.
// Other errors, such as EACCES, keep their usual number even when the parent is missing.
TEST_F(PathErrorTest, MissingFileIs53AndMissingDirectoryIs76) {
  std::filesystem::create_directory(dir_ / "sub");
  EXPECT_EQ(platform::errorNumberForPath(ENOENT, host("sub/none.txt")), 53);
  EXPECT_EQ(platform::errorNumberForPath(ENOENT, host("gone/none.txt")), 76);
  EXPECT_EQ(platform::errorNumberForPath(ENOENT, "none.txt"), 53);
  EXPECT_EQ(platform::errorNumberForPath(EACCES, host("gone/none.txt")), 70);
}

TEST(RunError, EscapedExceptionsMapToTheirErrorNumbers) {
  // Taking the argument as auto throws it with its own type, and the catch-all admits even an int.
  // current_exception() has to be called inside the handler, while the exception is still being
  // handled.
  const auto numberOf = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return platform::errorNumberOf(std::current_exception());
    }
  };
  EXPECT_EQ(numberOf(RunError(platform::kDiskFull)), platform::kDiskFull);
  EXPECT_EQ(numberOf(std::bad_alloc()), platform::kOutOfMemory);
  EXPECT_EQ(numberOf(std::logic_error("fault")), platform::kInternalError);
  EXPECT_EQ(numberOf(42), platform::kInternalError);
}

}  // namespace
