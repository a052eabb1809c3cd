// ReportFolder's texts for the page, the same on every platform.
#include "scores/ReportFolder.h"

#include <cerrno>
#include <cstring>

namespace ReportFolder
{
std::string SavedText(const std::string& path)
{
    return "Bericht gespeichert: " + path;
}

std::string DownloadedText(const std::string& fileName)
{
    return "Bericht heruntergeladen: " + fileName;
}

std::string FailedText(const std::string& reason)
{
    return "Der Bericht konnte nicht gespeichert werden: " + reason;
}

std::string ReasonOf(int error, const std::string& folder, const std::string& fileName)
{
    // Comes before the empty-folder test, so a bad file name is reported even when there is no
    // folder.
    if (error == EINVAL)
    {
        // The escapes are UTF-8 bytes; a hex escape swallows any hex digit after it, so the next
        // letter must not be a to f.
        return fileName + " ist kein g\xc3\xbcltiger Dateiname.";
    }
    if (folder.empty())
    {
        return "Es gibt keinen Ordner f\xc3\xbcr Dokumente.";
    }
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return "Den Ordner " + folder + " gibt es nicht.";
    case EACCES:
    case EPERM:
        return "In den Ordner " + folder + " darf nicht geschrieben werden.";
    case EROFS:
        return "Der Ordner " + folder + " ist schreibgesch\xc3\xbctzt.";
    case ENOSPC:
        return "Auf dem Datentr\xc3\xa4ger ist kein Platz mehr.";
    case EISDIR:
        return "In " + folder + " gibt es schon einen Ordner namens " + fileName + ".";
    case ENAMETOOLONG:
        return "Der Name des Ordners " + folder + " ist zu lang.";
    default:
        return "Fehler beim Schreiben in den Ordner " + folder + " (" + std::strerror(error) + ").";
    }
}

// Returns 0 or the first failure's error number. The file is closed on every path, so the caller
// must not use it again.
int WriteAndClose(std::FILE* file, const std::string& content)
{
    int error = 0;
    const auto note = [&error](bool failed)
    {
        if (failed && error == 0)
        {
            // EIO stands in when a failure left errno at 0, which would otherwise read as success.
            error = errno != 0 ? errno : EIO;
        }
    };
    // Successful calls need not clear errno, so an older value could be reported.
    errno = 0;
    note(std::fwrite(content.data(), 1, content.size(), file) != content.size());
    // Buffered bytes may fail only here or at the close, for example on a full disk.
    note(std::fflush(file) != 0);
    note(std::fclose(file) != 0);
    return error;
}

bool IsPlainFileName(const std::string& fileName)
{
    // Refuses "", "..", ".x" and "a/b"; "a.b" passes.
    return !fileName.empty() && fileName.front() != '.' &&
           fileName.find_first_of("/\\") == std::string::npos;
}
} // namespace ReportFolder
