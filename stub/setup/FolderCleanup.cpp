#include "stub/setup/FolderCleanup.h"

#include <shellapi.h>

namespace stub
{

bool DeleteFolderTree(HWND owner, const std::wstring& folder)
{
    if (folder.empty())
        return true;
    std::wstring from = folder;
    from.push_back(L'\0'); // a list of one path, ended by a second zero
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = owner;
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    operation.lpszProgressTitle = L"Deleting Folder...";
    return ::SHFileOperationW(&operation) == 0;
}

} // namespace stub
