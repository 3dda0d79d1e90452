// This program links the program's resources; it reads them back from its own file the
// way Explorer and the taskbar do.
#include <windows.h>

#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

// The buffer starts zeroed, so a failed call gives an empty path, for which versionBlock then
// finds no version data.
std::wstring ownPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Asks for the size first, then fills a buffer of that size. An empty vector is the one sign of
// failure, whichever call failed, so callers check it before querying.
std::vector<BYTE> versionBlock()
{
    const std::wstring path = ownPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        block.clear();
    return block;
}

// VerQueryValueW hands back a pointer into the block, so the text is copied out. For string values
// the length counts characters with the closing null: "Quorlin" reports 8 and yields 7.
std::wstring versionText(std::vector<BYTE>& block, const std::wstring& name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\040904b0\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
        return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1); // without its null
}

TEST(ProgramResources, TheVersionBlockCarriesTheProjectsVersion)
{
    auto block = versionBlock();
    ASSERT_FALSE(block.empty());

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so the major number lands in the high word: version 1.2
    // gives 0x00010002.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(QUORLIN_VERSION_MINOR, QUORLIN_VERSION_MAJOR)));
    // Here the patch number is the high word and the build number the low one.
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(QUORLIN_BUILD_NUMBER, QUORLIN_VERSION_PATCH)));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const std::pair<const wchar_t*, std::wstring> texts[] = {
        {L"FileDescription", L"Quorlin - Live AI Dubbing"},
        {L"FileVersion", QUORLIN_VERSION_TEXT},
        {L"ProductVersion", QUORLIN_VERSION_TEXT},
        {L"ProductName", L"Quorlin"},
        {L"InternalName", L"Quorlin"},
        {L"OriginalFilename", L"Quorlin.exe"},
    };
    for (const auto& [name, expected] : texts)
        EXPECT_EQ(versionText(block, name), expected) << std::string(name, name + std::wcslen(name));
}

TEST(ProgramResources, TheManifestIsEmbedded)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    // The pointer leads into the loaded program image, so nothing is freed. The data has no
    // closing null, which is why the string is built with the resource's size.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const std::string manifest(data, SizeofResource(nullptr, found));
    EXPECT_THAT(manifest, HasSubstr(R"(level="asInvoker")"));
    EXPECT_THAT(manifest, HasSubstr(">PerMonitorV2</dpiAwareness>"));
    EXPECT_THAT(manifest, HasSubstr(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)")); // Windows 10
}

TEST(ProgramResources, TheIconHasA256PixelImage)
{
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 256, 256, 0);
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 256);
    EXPECT_EQ(bitmap.bmBitsPixel, 32);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted separately from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(static_cast<HICON>(icon));
    // Zero sizes with LR_DEFAULTSIZE ask for the system's standard icon size, so this covers a
    // load other than the 256 pixel one.
    EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE), nullptr);
}

} // namespace
