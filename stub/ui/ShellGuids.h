// The class and interface ids of the shell objects the stub creates. Defined here rather than
// taken from the uuid import library, whose one object holds every GUID of the SDK (120 KB).
#pragma once

#include <guiddef.h>

namespace stub
{

// {56FDF344-FD6D-11D0-958A-006097C9A090}
inline constexpr GUID kClsidTaskbarList = {
    0x56fdf344, 0xfd6d, 0x11d0, {0x95, 0x8a, 0x00, 0x60, 0x97, 0xc9, 0xa0, 0x90}};
// {EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}
inline constexpr GUID kIidTaskbarList3 = {
    0xea1afb91, 0x9e28, 0x4b86, {0x90, 0xe9, 0x9e, 0x9f, 0x8a, 0x5e, 0xef, 0xaf}};
// {DC1C5A9C-E88A-4DDE-A5A1-60F82A20AEF7}
inline constexpr GUID kClsidFileOpenDialog = {
    0xdc1c5a9c, 0xe88a, 0x4dde, {0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7}};
// {D57C7288-D4AD-4768-BE02-9D969532D960}
inline constexpr GUID kIidFileOpenDialog = {
    0xd57c7288, 0xd4ad, 0x4768, {0xbe, 0x02, 0x9d, 0x96, 0x95, 0x32, 0xd9, 0x60}};
// {43826D1E-E718-42EE-BC55-A1E261C37BFE}
inline constexpr GUID kIidShellItem = {
    0x43826d1e, 0xe718, 0x42ee, {0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe}};

} // namespace stub
