// CWorkFolder: the helper's private folder beside the score files (see WorkFolder.h).
#include "WorkFolder.h"

#include "ScoreFolder.h"

#include <utility>

namespace
{
// Creates a directory, keeps it open while it is in use and removes it at the end. A successful
// Make sets the path and the handle together; File builds on that path, and Clear or the
// destructor gives both up.
constexpr const wchar_t* kName = L"repair";
} // namespace

CWorkFolder::CWorkFolder(std::wstring score) : m_score(std::move(score)) {}

CWorkFolder::~CWorkFolder()
{
    // These lines are lost, so a caller that wants to report what stays calls Clear itself first;
    // the destructor then finds an empty path.
    std::vector<std::string> ignored;
    Clear(ignored);
}

bool CWorkFolder::IsWorkName(const std::wstring& name)
{
    const std::wstring base = kName;
    // "repair-5" is two characters longer than the base and passes; "repair-0" and "repair-10" do
    // not.
    return name == base ||
           (name.size() == base.size() + 2 && name.compare(0, base.size(), base) == 0 &&
            name[base.size()] == L'-' && name.back() >= L'1' && name.back() <= L'9');
}

bool CWorkFolder::Make(std::vector<std::string>& report)
{
    std::vector<BYTE> list;
    std::vector<BYTE> noOwner;
    SECURITY_DESCRIPTOR descriptor;
    if (!ScoreFolder::Describe(ScoreFolder::Target::WorkFolder, nullptr, list, noOwner, descriptor))
    {
        report.push_back("the work folder's access list could not be built");
        return false;
    }
    // Given at creation, so the folder never exists with the list it would inherit.
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    for (int other = 0; other <= kOtherNames; ++other)
    {
        const std::wstring path =
            m_score + L"\\" + kName + (other == 0 ? L"" : L"-" + std::to_wstring(other));
        // Made here, or taken by something else: never an old folder used again.
        if (!CreateDirectoryW(path.c_str(), &attributes))
        {
            // Any failure, not just a taken name, moves on to the next one.
            continue;
        }
        NoFollow::Entry entry;
        DWORD code = ERROR_SUCCESS;
        if (NoFollow::Open(path, 0, entry, code) && entry.m_kind == NoFollow::Kind::FOLDER)
        {
            // Set only on success, so that Clear never removes a folder Make did not get.
            m_path = path;
            m_handle = std::move(entry.m_handle);
            return true;
        }
    }
    report.push_back(NoFollow::Narrow(m_score) +
                     ": no work folder could be made (repair, repair-1 to repair-9 are taken)");
    return false;
}

std::wstring CWorkFolder::File(const wchar_t* name) const
{
    // Meaningful only after Make has succeeded and before Clear.
    return m_path + L"\\" + name;
}

void CWorkFolder::Clear(std::vector<std::string>& report)
{
    if (m_path.empty())
    {
        return;
    }
    // The open handle does not share deletion and would block the removal.
    m_handle.reset();
    NoFollow::Remove(m_path, report);
    m_path.clear();
}
