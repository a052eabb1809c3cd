// ReportFolder on Windows: reports go into the shell's Documents folder of the player
// (FOLDERID_Documents, which may lie elsewhere than the profile, e.g. in OneDrive), written
// through UTF-16 paths so that a folder of any name can be used.
#include "scores/ReportFolder.h"
#include "scores/ScorePathWindows.h"

#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>

namespace ReportFolder
{
// Empty when the shell gives no folder or its name has no valid UTF-8 form; SaveIn turns that into
// a failure text.
std::string DocumentsFolder()
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path)) &&
        !ScorePath::Utf8FromWide(path, folder))
    {
        folder.clear();
    }
    // Needed after a failed lookup too, and harmless on null; `folder` holds its own converted
    // copy by now.
    CoTaskMemFree(path);
    return folder;
}

std::string Save(const std::string& fileName, const std::string& content)
{
    return SaveIn(DocumentsFolder(), fileName, content);
}

std::string SaveIn(const std::string& folder, const std::string& fileName,
                   const std::string& content)
{
    if (!IsPlainFileName(fileName))
    {
        return FailedText(ReasonOf(EINVAL, folder, fileName));
    }
    if (folder.empty())
    {
        return FailedText(ReasonOf(ENOENT, folder, fileName));
    }
    std::wstring wideFolder;
    std::wstring wideName;
    if (!ScorePath::WideFromUtf8(folder, wideFolder) ||
        !ScorePath::WideFromUtf8(fileName, wideName))
    {
        return FailedText(ReasonOf(ENOENT, folder, fileName));
    }
    // The invalid value has every bit set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    const DWORD attributes = GetFileAttributesW(wideFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    {
        return FailedText(ReasonOf(ENOENT, folder, fileName));
    }
    // back() needs the empty folder turned away above. "C:\" gets no second backslash, "C:\Texte"
    // gets one.
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    const std::wstring widePath = wideFolder + (separated ? L"" : L"\\") + wideName;
    // The same path in UTF-8, used only for the text shown at the end.
    const std::string path = folder + (separated ? "" : "\\") + fileName;
    // Binary mode keeps the bytes as given; text mode would write each "\n" as "\r\n".
    std::FILE* file = _wfopen(widePath.c_str(), L"wb");
    if (file == nullptr)
    {
        return FailedText(ReasonOf(errno, folder, fileName));
    }
    const int error = WriteAndClose(file, content);
    if (error != 0)
    {
        // WriteAndClose has closed the file, so it can be deleted, and `error` was kept before
        // this call could change errno.
        _wremove(widePath.c_str());
        return FailedText(ReasonOf(error, folder, fileName));
    }
    return SavedText(path);
}
} // namespace ReportFolder
