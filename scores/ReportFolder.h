// ReportFolder: where a saved report (LernstandReport) goes, and the German text that tells
// the parent or teacher where, or what failed. Each platform its own way, one file each: on
// Linux the user's documents folder as the XDG user directories name it
// (ReportFolderPosix.cpp), on Windows the shell's Documents folder with UTF-16 paths
// (ReportFolderWindows.cpp), in the browser a download of the file (ReportFolderWeb.cpp).
// Files are written into a folder by ReportFolderWriteUnix.cpp on Linux and in the browser's
// in-memory file system, and by ReportFolderWindows.cpp on Windows; the texts are the same
// everywhere (ReportFolder.cpp). Every text is UTF-8, as a folder's name may hold any letter.
#pragma once

#include <cstdio>
#include <string>

namespace ReportFolder
{
// The folder that Save writes into, in UTF-8; empty when there is none (in the browser,
// which offers a download instead, and where no documents or home folder can be found).
std::string DocumentsFolder();

// Saves `content` as `fileName` (a name without a folder) in DocumentsFolder, replacing a
// file of that name; in the browser, offers it as a download. Returns the page's text:
// "Bericht gespeichert: <folder>/<file>", "Bericht heruntergeladen: <file>", or
// "Der Bericht konnte nicht gespeichert werden: <reason>" when it failed.
std::string Save(const std::string& fileName, const std::string& content);
// Saves `content` as `fileName` in `folder` (UTF-8), which must exist; a file of that name
// is replaced, and a file that could not be written whole is removed. Returns the text as
// Save does.
std::string SaveIn(const std::string& folder, const std::string& fileName,
                   const std::string& content);

// The texts, shared by the platforms' files: a saved file at `path`, a downloaded file, and
// a failure with its reason (a German sentence).
std::string SavedText(const std::string& path);
std::string DownloadedText(const std::string& fileName);
std::string FailedText(const std::string& reason);
// The reason for an error number (errno) of writing `fileName` into `folder`: EINVAL for a
// name that is no plain file name; any other for an empty folder: none was found.
std::string ReasonOf(int error, const std::string& folder, const std::string& fileName);
// Writes `content` into an open file, flushes and closes it; returns the first error number
// of the writes, the flush and the close (EIO where one gives none), 0 when all went well.
int WriteAndClose(std::FILE* file, const std::string& content);
// True for a file name without a folder: not empty, no '/' or '\', not starting with '.'.
bool IsPlainFileName(const std::string& fileName);
} // namespace ReportFolder
