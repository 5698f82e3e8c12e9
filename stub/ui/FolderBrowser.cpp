/*
 * Lets the user pick a folder, choosing one of two pickers by the running Windows version. Before
 * Vista it uses the shell's SHBrowseForFolderW, with a callback that preselects the initial
 * folder; otherwise it uses the COM file-open dialog in folder-picking mode. Each path returns an
 * empty string when the user cancels or a step fails, and the result gets a trailing backslash. A
 * small owning pointer releases each COM interface when its scope ends.
 */
#include "stub/ui/FolderBrowser.h"

#include "plcore/win32/FileSystem.h"
#include "stub/app/WindowsVersion.h"
#include "stub/ui/ShellGuids.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace stub
{
namespace
{

// Owns one COM interface pointer and releases it on destruction; copying is deleted so that the
// release happens once. operator& hands out the raw slot for out-parameters, so each use here is
// on a fresh, empty pointer.
template <class T> class CComPtr
{
public:
    CComPtr() = default;
    CComPtr(const CComPtr&) = delete;
    CComPtr& operator=(const CComPtr&) = delete;
    ~CComPtr()
    {
        if (m_p != nullptr)
            m_p->Release();
    }
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }

private:
    T* m_p = nullptr;
};

// The path arrives in data; TRUE in wParam tells the browser that lParam is a path string, not an
// item id list. A data of 0 means no initial folder.
int CALLBACK SelectInitialFolder(HWND hWnd, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data != 0)
        ::SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

std::wstring BrowseLegacy(HWND owner, const std::wstring& initialFolder,
                          const std::wstring& legacyTitle)
{
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.lpszTitle = legacyTitle.empty() ? nullptr : legacyTitle.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    bi.lpfn = SelectInitialFolder;
    // The string stays alive for the whole modal SHBrowseForFolderW call, as the callback needs.
    bi.lParam = initialFolder.empty() ? 0 : reinterpret_cast<LPARAM>(initialFolder.c_str());
    PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&bi);
    if (pidl == nullptr)
        return {};
    // SHGetPathFromIDListW fails for items without a file-system path, such as virtual folders,
    // and that gives empty.
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = ::SHGetPathFromIDListW(pidl, path);
    ::CoTaskMemFree(pidl);
    return ok ? std::wstring(path) : std::wstring();
}

// Looked up at run time, as older shells lack it.
HRESULT CreateItemFromPath(const std::wstring& path, IShellItem** item)
{
    using CreateItemFn = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);
    HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
    auto create = reinterpret_cast<CreateItemFn>(reinterpret_cast<void*>(
        shell != nullptr ? ::GetProcAddress(shell, "SHCreateItemFromParsingName") : nullptr));
    if (create == nullptr)
        return E_NOTIMPL;
    return create(path.c_str(), nullptr, kIidShellItem, reinterpret_cast<void**>(item));
}

std::wstring BrowseWithFileDialog(HWND owner, const std::wstring& initialFolder,
                                  const std::wstring& title)
{
    CComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(kClsidFileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  kIidFileOpenDialog, reinterpret_cast<void**>(&dialog))))
        return {};
    // The dialog's current options are kept, and folder picking, file-system-only items and the
    // full dialog are added.
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                  FOS_DEFAULTNOMINIMODE)))
        return {};
    if (!title.empty())
        dialog->SetTitle(title.c_str());
    if (!initialFolder.empty())
    {
        CComPtr<IShellItem> folder;
        // An initial folder that cannot become a shell item, or a shell without the function, is
        // skipped, and the dialog opens where it chooses.
        if (SUCCEEDED(CreateItemFromPath(initialFolder, &folder)))
            dialog->SetFolder(folder.Get());
    }
    // Show also fails when the user cancels, and that gives empty.
    if (FAILED(dialog->Show(owner)))
        return {};
    CComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(&result)))
        return {};
    PWSTR path = nullptr;
    // The shell allocates the string; it is copied before CoTaskMemFree.
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
        return {};
    std::wstring chosen(path);
    ::CoTaskMemFree(path);
    return chosen;
}

} // namespace

std::wstring BrowseForFolder(HWND owner, const std::wstring& initialFolder,
                             const std::wstring& title, const std::wstring& legacyTitle)
{
    // kWindowsVista stands for version 6.0, the first with the folder-picking file dialog.
    const std::wstring chosen = WindowsVersion() < kWindowsVista
                                    ? BrowseLegacy(owner, initialFolder, legacyTitle)
                                    : BrowseWithFileDialog(owner, initialFolder, title);
    // For example, "C:\Setup" becomes "C:\Setup\".
    return plcore::AddTrailingBackslash(chosen);
}

} // namespace stub
