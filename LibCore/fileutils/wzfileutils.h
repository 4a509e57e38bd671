#pragma once

#include <string>
#include <vector>

#include "LibDate/date/wzdate.h"

// Questions about the file system, pure functions on path text and the file
// operations that report failures as error values. Paths are UTF-8 text; both
// '/' and '\' count as separators in the path-text functions.

// True when the path can be opened for reading; nothing else is examined.
bool wz_file_exists(const std::string& path);
bool wz_file_exists(const char* path);
// True when the path names an existing folder.
bool wz_dir_exists(const std::string& path);
// True when a test file "ABCDEFFFED-test.txt" can be written into the folder
// (the file is left in place); false for a missing folder.
bool wz_dir_writable(const std::string& path);
// Last modification time of an existing file, else a blank date.
WZDate wz_file_modified(const std::string& path);
// 0 when the two files have the same lines, 1 when they differ, 10 / 11 when
// the first / second cannot be opened (raised as a warning).
int wz_file_compare(const std::string& first, const std::string& second);
int wz_file_compare(const char* first, const char* second);

// Path text; none of these touches the file system.
std::string wz_filename(const std::string& path);
std::string wz_basename(const std::string& path);
std::string wz_extension(const std::string& path);
std::string wz_dirname(const std::string& path);
bool wz_is_absolute_path(const std::string& path);
std::string wz_clean_pathname(const std::string& path, bool forward_slashes);
void wz_split_path(const std::string& path, std::vector<std::string>& folders, std::string& filename);

// Operations; each returns WZErrC_ok or the value of the error it raised.
// Creates the folder with all missing parents.
int wz_create_dir(const std::string& path, bool existing_ok);
// Deletes a file; a missing file is fine unless must_exist is set.
int wz_delete_file(const std::string& path, bool must_exist);
// Renames or moves a file. With `replace` an existing target is replaced in
// one atomic step, so a failure leaves the old target in place.
int wz_rename_file(const std::string& from, const std::string& to, bool replace, bool create_folder);
// Copies a file; every failure of the copy itself is a warning. With
// `replace` the new copy replaces the old target only once it is complete.
int wz_copy_file(const std::string& from, const std::string& to, bool replace, bool create_folder);

// Keep and regain access to user-chosen locations across runs; nothing to do
// on this platform.
int store_security_bookmark(const std::string& name, const std::string& path);
int access_security_bookmark(const std::string& name);
