// The security of the run's own folders: full access for the user who runs setup, SYSTEM and
// the administrators, for nobody else, and nothing inherited from the folder it is made in (a
// protected DACL), so that a shared parent's permissions do not reach what setup is about to run.
// What is made inside inherits the same. Any thread; one object per creation.
#pragma once

#include <windows.h>

#include <vector>

namespace stub
{

class CPrivateFolderSecurity
{
public:
    CPrivateFolderSecurity();
    CPrivateFolderSecurity(const CPrivateFolderSecurity&) = delete;
    CPrivateFolderSecurity& operator=(const CPrivateFolderSecurity&) = delete;

    // For CreateDirectoryW; null when the descriptor could not be built (the user's token not
    // readable), which leaves the system's default.
    SECURITY_ATTRIBUTES* Attributes() { return m_bValid ? &m_attributes : nullptr; }

private:
    bool Build();

    std::vector<BYTE> m_user;
    std::vector<BYTE> m_system;
    std::vector<BYTE> m_administrators;
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_bValid = false;
};

} // namespace stub
