// SPDX-License-Identifier: GPL-3.0-or-later

#include "Terminal.h"

#include <windows.h>

// vimbrel.exe is a windowed program: started from a console it gets no
// standard handles, and the C library's streams write nowhere (or, where a
// handle is passed, in the ANSI code page, which cannot hold every name). The
// text goes to the console in wide characters, or to the file or pipe it was
// sent to in UTF-8, with Windows line ends.
namespace Terminal {

namespace {

    QString withWindowsLineEnds(const QString &text)
    {
        QString lines = text;
        return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(u'\n', QStringLiteral("\r\n"));
    }

    void writeConsole(HANDLE console, const QString &text)
    {
        const QString lines = withWindowsLineEnds(text);
        const auto *characters = reinterpret_cast<const wchar_t *>(lines.utf16());
        DWORD left = DWORD(lines.size());
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(console, characters, left, &written, nullptr) || written == 0)
                return;
            characters += written;
            left -= written;
        }
    }

    void writeFile(HANDLE file, const QString &text)
    {
        const QByteArray bytes = withWindowsLineEnds(text).toUtf8();
        const char *data = bytes.constData();
        DWORD left = DWORD(bytes.size());
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(file, data, left, &written, nullptr) || written == 0)
                return;
            data += written;
            left -= written;
        }
    }

} // namespace

void write(Stream stream, const QString &text)
{
    const HANDLE given
        = GetStdHandle(stream == Stream::Errors ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (given && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) {
        DWORD mode = 0;
        if (GetConsoleMode(given, &mode))
            writeConsole(given, text);
        else
            writeFile(given, text);
        return;
    }
    // Started from Explorer or a shortcut there is no console to attach to,
    // and nobody to tell.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        writeConsole(console, text);
        CloseHandle(console);
    }
    FreeConsole();
}

} // namespace Terminal
