// SPDX-License-Identifier: GPL-3.0-or-later

#include <QCoreApplication>
#include <QDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <windows.h>

// vimbrel.exe carries a manifest the system accepts, which declares the
// Windows versions it is made for and that it takes long paths.
class ApplicationManifestTest : public QObject
{
    Q_OBJECT

private slots:
    // Loads the built program once, as data and image resources only, so its manifest can be read
    // without running any of its code; both test slots then work from m_program and m_module.
    void initTestCase();
    void cleanupTestCase();
    void declaresWindowsTenAndLongPaths();
    void systemReadsTheLongPathSetting();

private:
    // Absolute path of the program under test, set in initTestCase; the activation-context test
    // gives this file itself to the system rather than the loaded module.
    QString m_program;
    // Stays null until LoadLibraryExW succeeds, and cleanupTestCase frees it only then, so a
    // failed load never reaches FreeLibrary.
    HMODULE m_module = nullptr;
};

namespace {

// The namespace longPathAware must sit in. It is used twice: to match the XML element here, and as
// the settings namespace the system is asked for below.
const wchar_t WindowsSettings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
// Windows 10 and 11.
const QString WindowsTen = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");

// Windows calls take backslash-separated UTF-16 paths, so Qt's forward slashes are made native
// before the text is widened.
std::wstring wide(const QString &text)
{
    return QDir::toNativeSeparators(text).toStdWString();
}

} // namespace

void ApplicationManifestTest::initTestCase()
{
    // The program of this build, two folders up from the test.
    m_program = QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../../vimbrel.exe"));
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
    m_module = LoadLibraryExW(wide(m_program).c_str(), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY(m_module);
}

void ApplicationManifestTest::cleanupTestCase()
{
    if (m_module)
        FreeLibrary(m_module);
}

// The manifest a process reads as it starts is resource 1 of type RT_MANIFEST.
void ApplicationManifestTest::declaresWindowsTenAndLongPaths()
{
    // MAKEINTRESOURCEW(24) is the numeric form of RT_MANIFEST.
    const HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    QVERIFY2(found, "vimbrel.exe has no manifest");
    const HGLOBAL loaded = LoadResource(m_module, found);
    const auto *bytes = static_cast<const char *>(LockResource(loaded));
    QVERIFY(bytes);
    // The resource carries no terminating zero, so its length comes from SizeofResource and not
    // from the bytes.
    const QByteArray manifest(bytes, int(SizeofResource(m_module, found)));

    QStringList supported;
    QString longPaths;
    QString level;
    QXmlStreamReader xml(manifest);
    // Only start elements count, and names are matched without their prefix wherever they sit in
    // the tree. The one exception is longPathAware, which must also be in the 2016 namespace: in
    // any other namespace it leaves longPaths empty and fails the comparison below.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"supportedOS")
            supported << xml.attributes().value(QStringLiteral("Id")).toString();
        else if (name == u"requestedExecutionLevel")
            level = xml.attributes().value(QStringLiteral("level")).toString();
        else if (name == u"longPathAware"
            && xml.namespaceUri() == QString::fromWCharArray(WindowsSettings2016))
            longPaths = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Exactly one supportedOS entry is accepted; a second one, or the same one twice, fails the
    // comparison.
    QCOMPARE(supported, QStringList { WindowsTen });
    QCOMPARE(longPaths, QStringLiteral("true"));
    QCOMPARE(level, QStringLiteral("asInvoker"));
}

// The system parses it as it would at the program's start, and finds the
// setting where it looks for it.
void ApplicationManifestTest::systemReadsTheLongPathSetting()
{
    const std::wstring program = wide(m_program);
    ACTCTXW context = {};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = program.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    const HANDLE activation = CreateActCtxW(&context);
    QVERIFY2(activation != INVALID_HANDLE_VALUE,
        qPrintable(
            QStringLiteral("the system refuses the manifest: error %1").arg(GetLastError())));

    // Sixteen wide characters hold "true" with room to spare; the 16 passed below is a count of
    // characters and matches this buffer.
    wchar_t value[16] = {};
    SIZE_T written = 0;
    const BOOL read = QueryActCtxSettingsW(
        0, activation, WindowsSettings2016, L"longPathAware", value, 16, &written);
    // Read before ReleaseActCtx, which could overwrite the thread's last error.
    const DWORD error = GetLastError();
    ReleaseActCtx(activation);
    QVERIFY2(read, qPrintable(QStringLiteral("no longPathAware setting: error %1").arg(error)));
    QCOMPARE(QString::fromWCharArray(value), QStringLiteral("true"));
}

QTEST_GUILESS_MAIN(ApplicationManifestTest)
#include "ApplicationManifestTest.moc"
