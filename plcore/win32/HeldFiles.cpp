#include "plcore/win32/HeldFiles.h"

#include <new>

namespace plcore
{

bool CHeldFiles::IsOutOfResources(DWORD error)
{
    switch (error)
    {
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NONPAGED_SYSTEM_RESOURCES:
    case ERROR_PAGED_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_QUOTA:
        return true;
    default:
        return false;
    }
}

bool CHeldFiles::GiveWay()
{
    if (m_bGaveWay || m_handles.empty())
        return false;
    m_bGaveWay = true;
    const size_t keep = m_handles.size() - (m_handles.size() + 3) / 4;
    for (size_t i = keep; i < m_handles.size(); ++i)
        ::CloseHandle(m_handles[i]);
    m_handles.resize(keep);
    return true;
}

DWORD CHeldFiles::Hold(const std::wstring& path)
{
    if (m_bGaveWay)
        return 0;
    try
    {
        // Room first: a file opened and then not kept would be open for nobody.
        m_handles.reserve(m_handles.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        GiveWay();
        return 0;
    }
    // Read access is what makes the sharing count: a handle without data access does not take
    // part in the sharing checks of other opens.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        if (IsOutOfResources(error))
        {
            GiveWay();
            return 0;
        }
        return error;
    }
    m_handles.push_back(h);
    return 0;
}

bool CHeldFiles::LetGo(const std::wstring& path)
{
    // An open without data access passes any sharing: enough to learn the file's identity.
    const HANDLE probe = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION wanted{};
    const BOOL known = ::GetFileInformationByHandle(probe, &wanted);
    ::CloseHandle(probe);
    if (!known)
        return false;
    for (size_t i = 0; i < m_handles.size(); ++i)
    {
        BY_HANDLE_FILE_INFORMATION held{};
        if (::GetFileInformationByHandle(m_handles[i], &held) &&
            held.dwVolumeSerialNumber == wanted.dwVolumeSerialNumber &&
            held.nFileIndexHigh == wanted.nFileIndexHigh &&
            held.nFileIndexLow == wanted.nFileIndexLow)
        {
            ::CloseHandle(m_handles[i]);
            m_handles.erase(m_handles.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void CHeldFiles::Release()
{
    for (HANDLE h : m_handles)
        ::CloseHandle(h);
    m_handles.clear();
    m_handles.shrink_to_fit();
}

} // namespace plcore
