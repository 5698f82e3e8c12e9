/*
 * Yields the photos to work on, one at a time, from a list of targets. Next first drains the stack
 * of open folder frames and then takes the next target. Enter lists a folder into a new frame,
 * keeping only subfolders and JPEG-named entries, in sorted order. A target that is not a folder
 * is returned unchanged for the library to judge, and a problem with a target or folder comes back
 * as an item with a problem rather than ending the walk.
 */
#include "FileTree.h"

#include "TextCodec.h"

#include <algorithm>
#include <numeric>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace plexif
{

std::string PathToUtf8(const fs::path& path)
{
#ifdef _WIN32
    // On Windows the native path is UTF-16 and is converted. Elsewhere the native bytes pass
    // through as they are.
    return WideToUtf8(path.native());
#else
    return path.native();
#endif
}

fs::path Utf8ToPath(const std::string& text)
{
#ifdef _WIN32
    return fs::path(Utf8ToWide(text));
#else
    return fs::path(text);
#endif
}

CFileTree::CFileTree(std::vector<std::string> targets, bool recursive)
    : m_targets(std::move(targets)), m_bRecursive(recursive)
{
}

bool CFileTree::HasJpegExtension(const fs::path& name)
{
    const auto& text = name.native();
    // The extension starts at the last dot, so photo.tar.JPG is judged by .JPG, which is lowered
    // to .jpg.
    const size_t dot = text.rfind('.');
    if (dot == text.npos)
        return false;
    std::string ext;
    for (size_t i = dot; i < text.size(); ++i)
    {
        // A non-ASCII character, including a negative narrow char, ends up above 0x7F and rejects
        // the name.
        const auto c = static_cast<unsigned long>(text[i]) & 0xFFFFFFFFul;
        if (c > 0x7F)
            return false;
        ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif";
}

bool CFileTree::FolderId(const fs::path& dir, SFolderId& id)
{
#ifdef _WIN32
    HANDLE h = CreateFileW(dir.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    id.nVolume = info.dwVolumeSerialNumber;
    // The volume serial number and the 64-bit file index together identify the folder, as device
    // and inode do on POSIX.
    id.nIndex = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return ok;
#else
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return false;
    id.nVolume = static_cast<uint64_t>(st.st_dev);
    id.nIndex = static_cast<uint64_t>(st.st_ino);
    return true;
#endif
}

bool CFileTree::Enter(const fs::path& dir, std::string& problem)
{
    SFrame frame;
    frame.dir = dir;
    if (!FolderId(dir, frame.id))
    {
        problem = "cannot read the folder";
        return false;
    }
    // Only frames on the current path are compared, so a folder reached again through another
    // branch is walked again. A loop returns true without a new frame, so that folder yields
    // nothing and reports no problem.
    for (const SFrame& outer : m_stack)
    {
        // A link back to a folder being walked: following it would never end.
        if (outer.id == frame.id)
            return true;
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    std::vector<fs::path> names;
    std::vector<bool> folders;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        std::error_code typeError;
        // is_directory follows links, and an entry whose type cannot be read counts as not a
        // folder.
        const bool folder = it->is_directory(typeError);
        const fs::path name = it->path().filename();
        // Anything else with a photo's name is listed, so that a link to nowhere or a special
        // file is reported rather than passed over.
        if (folder || HasJpegExtension(name))
        {
            names.push_back(name);
            folders.push_back(folder);
        }
    }
    if (ec)
    {
        problem = "cannot read the folder: " + ec.message();
        return false;
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The sort compares native strings, so the order is by byte or code unit, with ASCII uppercase
    // before lowercase.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return names[a].native() < names[b].native(); });
    for (size_t i : order)
    {
        frame.names.push_back(std::move(names[i]));
        frame.folders.push_back(folders[i]);
    }
    m_stack.push_back(std::move(frame));
    return true;
}

bool CFileTree::Next(SItem& item)
{
    // item is reset so that a file item never carries a problem left from an earlier call.
    item = SItem();
    for (;;)
    {
        if (!m_stack.empty())
        {
            SFrame& top = m_stack.back();
            if (top.nNext == top.names.size())
            {
                // A finished folder is popped, and the loop resumes in its parent where it left
                // off.
                m_stack.pop_back();
                continue;
            }
            const size_t i = top.nNext++;
            const fs::path path = top.dir / top.names[i];
            if (!top.folders[i])
            {
                item.path = PathToUtf8(path);
                return true;
            }
            std::string problem;
            if (!Enter(path, problem))
            {
                item.path = PathToUtf8(path);
                item.problem = problem;
                return true;
            }
            continue;
        }
        if (m_nNextTarget == m_targets.size())
            return false;
        const std::string& target = m_targets[m_nNextTarget++];
        const fs::path path = Utf8ToPath(target);
        std::error_code ec;
        // An error from is_directory also counts as not a folder, so a missing target is returned
        // like a file.
        if (!fs::is_directory(path, ec))
        {
            item.path = target; // the library tells what is wrong with it
            return true;
        }
        if (!m_bRecursive)
        {
            item.path = target;
            item.problem = "is a folder (give -r to work on the photos below it)";
            return true;
        }
        std::string problem;
        if (!Enter(path, problem))
        {
            item.path = target;
            item.problem = problem;
            return true;
        }
    }
}

} // namespace plexif
