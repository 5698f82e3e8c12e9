/*
 * Builds a security descriptor with a protected DACL that grants full file access, inherited by
 * files and subfolders, to the current user, LocalSystem and Administrators. The constructor runs
 * Build once and keeps its success in m_bValid; m_attributes points at m_descriptor, which points
 * into m_acl.
 */
#include "stub/payload/PrivateFolder.h"

#include "plcore/win32/FileSystem.h"

namespace stub
{
namespace
{

bool UserSid(std::vector<BYTE>& sid)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const plcore::CHandle owner(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return false;
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    // Copied out, since the token buffer is freed on return.
    sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + ::GetLengthSid(user));
    return true;
}

bool WellKnownSid(WELL_KNOWN_SID_TYPE type, std::vector<BYTE>& sid)
{
    // SECURITY_MAX_SID_SIZE fits any SID; the buffer is shrunk to the real length afterwards.
    DWORD size = SECURITY_MAX_SID_SIZE;
    sid.resize(size);
    if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size))
        return false;
    sid.resize(size);
    return true;
}

} // namespace

CPrivateFolderSecurity::CPrivateFolderSecurity()
{
    m_bValid = Build();
}

bool CPrivateFolderSecurity::Build()
{
    if (!UserSid(m_user) || !WellKnownSid(WinLocalSystemSid, m_system) ||
        !WellKnownSid(WinBuiltinAdministratorsSid, m_administrators))
        return false;
    const std::vector<BYTE>* sids[] = {&m_user, &m_system, &m_administrators};
    DWORD size = sizeof(ACL);
    for (const std::vector<BYTE>* sid : sids)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(sid->size());
    m_acl.assign(size, 0);
    PACL acl = reinterpret_cast<PACL>(m_acl.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION))
        return false;
    for (const std::vector<BYTE>* sid : sids)
    {
        if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                     FILE_ALL_ACCESS, const_cast<BYTE*>(sid->data())))
            return false;
    }
    if (!::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    m_attributes.nLength = sizeof(m_attributes);
    m_attributes.lpSecurityDescriptor = &m_descriptor;
    m_attributes.bInheritHandle = FALSE;
    return true;
}

} // namespace stub
