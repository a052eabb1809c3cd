// ReportFolder in the browser: the page has no folder of the player's to write into, so a
// report is offered as a download of the file, made from the report's bytes in a Blob and
// fetched through a temporary link that is clicked at once. The page's policy
// (packaging/web/index.html) needs nothing for it: a download through a link is no fetch of
// the page's. Files are written into the in-memory file system by ReportFolderWriteUnix.cpp.
#include "scores/ReportFolder.h"

#include <emscripten.h>

#include <cerrno>

namespace
{
constexpr int kErrorTextSize = 256;

// Offers `size` bytes at `data` as the download `name` (UTF-8). 1 when the browser took the
// link's click; 0 with the browser's reason in `error` otherwise.
// clang-format off
EM_JS(int, OfferReportDownload, (const char* name, const char* data, int size, char* error,
                                 int errorSize), {
    try {
        const blob = new Blob([HEAPU8.slice(data, data + size)], {type: 'text/html;charset=utf-8'});
        const address = URL.createObjectURL(blob);
        const link = document.createElement('a');
        link.href = address;
        link.download = UTF8ToString(name);
        link.rel = 'noopener';
        link.style.display = 'none';
        document.body.appendChild(link);
        link.click();
        link.remove();
        // The download has its own copy once it started; the address is let go later.
        setTimeout(() => URL.revokeObjectURL(address), 60000);
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.message ? e.message : e), error, errorSize);
        return 0;
    }
});
// clang-format on
} // namespace

namespace ReportFolder
{
// A download has no folder of the game's choosing.
std::string DocumentsFolder()
{
    return "";
}

std::string Save(const std::string& fileName, const std::string& content)
{
    if (!IsPlainFileName(fileName))
    {
        return FailedText(ReasonOf(EINVAL, "", fileName));
    }
    char error[kErrorTextSize] = {};
    if (OfferReportDownload(fileName.c_str(), content.data(), static_cast<int>(content.size()),
                            error, sizeof(error)) == 0)
    {
        return FailedText(std::string("Der Browser hat den Download abgelehnt (") + error + ").");
    }
    return DownloadedText(fileName);
}
} // namespace ReportFolder
