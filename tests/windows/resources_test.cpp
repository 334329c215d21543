// What parvix.exe and parvix-cli.exe carry for Explorer and Task Manager: their version
// information, and parvix.exe's icon in every size up to 256 pixels. Run from the folder that
// holds both.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

constexpr wchar_t program[] = L"parvix.exe";

std::wstring version_string(const std::vector<BYTE>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(block.data(), path.c_str(), &value, &length) == 0 || value == nullptr)
        return L"(none)";
    return std::wstring(static_cast<const wchar_t*>(value));
}

// Both programs, each with the description that tells it apart.
TEST(ProgramResources, VersionInformationNamesEachProgram) {
    struct Program {
        const wchar_t* file;
        const wchar_t* description;
    };
    const Program programs[] = {{program, L"Parvix"},
                                {L"parvix-cli.exe", L"Parvix console program"}};
    for (const Program& each : programs) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(each.file)));
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(each.file, &ignored);
        EXPECT_GT(size, 0u);
        std::vector<BYTE> block(size);
        const bool read = size > 0 && GetFileVersionInfoW(each.file, 0, size, block.data()) != 0;
        EXPECT_TRUE(read) << "no version information";
        if (!read) continue; // the other program is still checked
        const std::pair<const wchar_t*, std::wstring> rows[] = {
            {L"FileDescription", each.description},
            {L"ProductName", L"Parvix"},
            {L"CompanyName", L"Jorvane"},
            {L"LegalCopyright", L"Copyright (C) Jorvane"},
            {L"OriginalFilename", each.file},
            {L"FileVersion", L"1.0"},
            {L"ProductVersion", L"1.0"},
        };
        for (const auto& [name, value] : rows) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
            EXPECT_EQ(version_string(block, name), value);
        }
    }
}

// The built-in icon's directory lists six sizes, and the system makes an icon of each.
TEST(ProgramResources, TheBuiltInIconHasSixSizesUpTo256) {
    const HMODULE module =
        LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    const HRSRC group =
        FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(group, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    // Each size checked on its own: an ASSERT ends that size's check, not the others'.
    const auto check = [&](const int size) {
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0);
        const HRSRC entry =
            FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        ASSERT_NE(entry, nullptr);
        auto* bits = static_cast<BYTE*>(LockResource(LoadResource(module, entry)));
        const HICON icon = CreateIconFromResourceEx(bits, SizeofResource(module, entry), TRUE,
                                                    0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_NE(GetIconInfo(icon, &info), 0);
        BITMAP bitmap{};
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        // The entry itself is that size: the directory's width byte, 0 standing for 256.
        const WORD count = *reinterpret_cast<WORD*>(directory + 4);
        bool listed = false;
        for (WORD i = 0; i < count; ++i) {
            const BYTE* row = directory + 6 + 14 * i;
            if (*reinterpret_cast<const WORD*>(row + 12) == id)
                listed = (row[0] == 0 ? 256 : row[0]) == size;
        }
        EXPECT_TRUE(listed);
        if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    };
    for (const int size : {16, 24, 32, 48, 64, 256}) {
        SCOPED_TRACE(size);
        check(size);
    }
    FreeLibrary(module);
}

} // namespace
