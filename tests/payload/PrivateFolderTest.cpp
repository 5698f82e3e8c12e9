// The security of the run's own folders, read back from the descriptor the stub builds: Wine
// neither enforces nor keeps a folder's descriptor (it answers one made from the Unix mode), so
// the descriptor itself is what can be checked here.
#include "stub/payload/PrivateFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<BYTE> WellKnown(WELL_KNOWN_SID_TYPE type)
{
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    EXPECT_TRUE(::CreateWellKnownSid(type, nullptr, sid.data(), &size));
    sid.resize(size);
    return sid;
}

std::vector<BYTE> ProcessUser()
{
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256];
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    ::CloseHandle(token);
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return std::vector<BYTE>(static_cast<BYTE*>(sid),
                             static_cast<BYTE*>(sid) + ::GetLengthSid(sid));
}

TEST(PrivateFolderSecurity, AdmitsOnlyTheUserSystemAndAdministratorsAndInheritsNothing)
{
    stub::CPrivateFolderSecurity security;
    SECURITY_ATTRIBUTES* attributes = security.Attributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_FALSE(attributes->bInheritHandle);
    const PSECURITY_DESCRIPTOR descriptor = attributes->lpSecurityDescriptor;
    ASSERT_TRUE(::IsValidSecurityDescriptor(descriptor));

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "a shared parent's entries would be inherited";
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    ASSERT_TRUE(present);
    ASSERT_NE(acl, nullptr) << "a null DACL admits everyone";
    EXPECT_FALSE(defaulted);

    // Full access, passed on to every file and folder inside; nobody else is named.
    const std::vector<BYTE> expected[] = {ProcessUser(), WellKnown(WinLocalSystemSid),
                                          WellKnown(WinBuiltinAdministratorsSid)};
    ASSERT_EQ(acl->AceCount, 3u);
    for (DWORD i = 0; i < acl->AceCount; ++i)
    {
        void* raw = nullptr;
        ASSERT_TRUE(::GetAce(acl, i, &raw));
        const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << i;
        EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_ALL_ACCESS)) << i;
        EXPECT_TRUE(
            ::EqualSid(const_cast<DWORD*>(&ace->SidStart), const_cast<BYTE*>(expected[i].data())))
            << i;
    }
}

} // namespace
