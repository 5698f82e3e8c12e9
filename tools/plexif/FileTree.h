// The photos named on a command line: files as given, folders (with -r) as every file with a
// JPEG extension below them, depth first, each folder's entries (files and subfolders alike) in
// the byte order of their names, so that the order is the same on every run. Symbolic links are
// followed, except into a folder that is already on the path being walked (a loop). It streams:
// it holds the listing of each folder on the current path, never the whole tree. One thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plexif
{

class CFileTree
{
public:
    // A file to work on, or (problem not empty) a target or folder that cannot be walked.
    struct SItem
    {
        std::string path; // UTF-8
        std::string problem;
    };

    CFileTree(std::vector<std::string> targets, bool recursive);

    // The next item; false when every target has been walked.
    bool Next(SItem& item);

    static bool HasJpegExtension(const std::filesystem::path& name);

private:
    struct SFolderId
    {
        uint64_t nVolume = 0;
        uint64_t nIndex = 0;
        bool operator==(const SFolderId&) const = default;
    };
    struct SFrame
    {
        std::filesystem::path dir;
        std::vector<std::filesystem::path> names; // sorted
        std::vector<bool> folders;                // per name: a folder to descend into
        size_t nNext = 0;
        SFolderId id;
    };

    // Lists a folder into a new frame; false with a problem when it cannot be listed or would
    // close a loop.
    bool Enter(const std::filesystem::path& dir, std::string& problem);
    static bool FolderId(const std::filesystem::path& dir, SFolderId& id);

    std::vector<std::string> m_targets;
    size_t m_nNextTarget = 0;
    bool m_bRecursive;
    std::vector<SFrame> m_stack;
};

std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path Utf8ToPath(const std::string& text);

} // namespace plexif
