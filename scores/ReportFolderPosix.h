// The Linux side of ReportFolder: the documents folder as the XDG user directories name it,
// for a given home and configuration folder, so that it can be tried on folders of its own.
#pragma once

#include <string>

namespace ReportFolder
{
// The documents folder of `home`: XDG_DOCUMENTS_DIR from user-dirs.dirs in `configHome`
// (home's .config when it is empty or not absolute), a "$HOME/..." path on `home` or an
// absolute one, the last such line of the file, when it names a folder that exists and is
// not the home folder itself; otherwise `home`. Empty when `home` is.
std::string DocumentsFolderOf(const std::string& home, const std::string& configHome);
} // namespace ReportFolder
