#pragma once
// Safe file creation beside a user's files: new files are created exclusively and
// never through a symbolic link (O_CREAT|O_EXCL|O_NOFOLLOW), temporary files get a
// unique name beside their target (mkstemp style), and a file is replaced by writing
// beside it, flushing it to disk and renaming it over the target in one step.
//
// Free functions over POSIX calls; they keep no state and may be called from any
// thread (the engine calls them on its own). Paths are UTF-8 with '/' separators.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What is at a path, without following a final symbolic link.
enum class EntryKind { None, Regular, Link, Folder, Other };
EntryKind KindOf(const std::string& path);

// Creates path as a new, empty regular file, read and write, and gives its
// descriptor (-1 on failure, errno set). A symbolic link in its place is removed
// first, never written through; an existing regular file is removed first only
// when replaceRegular is true (else the create fails with EEXIST). Anything else in
// the way (a folder, a device) makes it fail.
int CreateExclusive(const std::string& path, bool replaceRegular);

// Creates a new, empty file with a unique name beside target:
// "<folder of target>/.<name of target>.moriva-XXXXXX". Gives its descriptor and
// puts the name in tempPath; -1 on failure.
int CreateBeside(const std::string& target, std::string& tempPath);
// Whether name (a file name without folder) is one that CreateBeside made for a
// target of the name targetName.
bool IsBesideNameOf(std::string_view name, std::string_view targetName);

// Creates a new, empty file "<folder>/<prefix>XXXXXX<suffix>" with a unique name
// (created exclusively, never through a link) and puts the name in path.
bool CreateUnique(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  std::string& path);
// CreateExclusive, closed again at once: the file is there, empty, for a caller that
// opens it by name (and may check with SameFile that it got this file).
bool MakeNewFile(const std::string& path, bool replaceRegular);
// Removes the files that CreateBeside made for target and that were left behind
// (regular files of this user only); gives how many were removed.
int RemoveLeftoversBeside(const std::string& target);

// Puts bytes in path's place: written to a new file beside it, flushed to disk,
// renamed over path (a link at path is replaced, never followed) and the folder
// flushed. On any failure path is left as it was and the new file is removed.
bool ReplaceWithBytes(const std::string& path, std::string_view bytes);
// Puts a copy of from in to's place the same way (flush false: the copy is left to
// the system to write out). from must be a regular file (a link is refused).
bool CopyReplace(const std::string& from, const std::string& to, bool flush = true);
// Renames from over to and flushes the folder of to; false when the rename failed.
bool RenameDurably(const std::string& from, const std::string& to);
// Removes path when it is a regular file or a symbolic link (a link itself, never
// its target); true when nothing is there afterwards.
bool RemoveFileOrLink(const std::string& path);

// The path with every symbolic link resolved ("" when it cannot be resolved).
std::string RealPath(const std::string& path);
// Device and inode of an open descriptor and of a path (not following a final link).
bool SameFile(int fd, const std::string& path);

}  // namespace platform
