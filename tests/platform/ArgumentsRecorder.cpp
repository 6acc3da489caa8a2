// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for the file manager on Windows: it waits until the test says
// go, so a launch that waited for it would show, then writes next to itself
// the command line it was started with ("command") and its arguments as
// programs split that line, one per line ("args"), both in UTF-8.
#include <string>

#include <windows.h>

#include <shellapi.h>

namespace {

std::wstring folderOfThisProgram()
{
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(size), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

void write(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

int main()
{
    const std::wstring here = folderOfThisProgram();
    for (int waited = 0; !exists(here + L"\\go") && waited < 200; ++waited)
        Sleep(50);
    write(here + L"\\state", exists(here + L"\\go") ? "released\n" : "timed out\n");

    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string lines;
    for (int i = 1; i < count; ++i)
        lines += utf8(arguments[i]) + "\n";
    LocalFree(arguments);
    write(here + L"\\command", utf8(GetCommandLineW()));
    write(here + L"\\args.part", lines);
    MoveFileExW(
        (here + L"\\args.part").c_str(), (here + L"\\args").c_str(), MOVEFILE_REPLACE_EXISTING);
    return 0;
}
