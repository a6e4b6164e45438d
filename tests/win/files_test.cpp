/*
** files_test.cpp - the file layer of the Windows platform on a real
** directory: a fresh one under the system's temporary directory (under
** Wine: inside the prefix the suite made for the run).
*/
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win/win.h"

namespace {

class WinFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        wchar_t name[MAX_PATH];
        ASSERT_NE(GetTempFileNameW(temp, L"trx", 0, name), 0u);
        DeleteFileW(name);
        ASSERT_TRUE(CreateDirectoryW(name, nullptr));
        dir = name;
        dosDir = win::dosPathOfLong(dir);
    }

    void TearDown() override
    {
        /* Out of the directory first: trax holds the directories it stands in. */
        std::string root = dosDir.substr(0, 3);
        changeDir(root.c_str());
        removeTree(dir);
    }

    static void removeTree(const std::wstring& path)
    {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                std::wstring full = path + L"\\" + name;
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(full);
                } else {
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    }

    void make(const std::wstring& name, const char* text = "x")
    {
        HANDLE h = CreateFileW((dir + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
        CloseHandle(h);
        win::noteChange();
    }

    bool present(const std::wstring& name)
    {
        return GetFileAttributesW((dir + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    /* The DOS name trax gives an entry of the directory. */
    std::string dosNameOf(const wchar_t* longName)
    {
        std::string path = win::dosPathOfLong(dir + L"\\" + longName);
        return path.substr(path.rfind('\\') + 1);
    }

    std::wstring dir;
    std::string dosDir;
};

} // namespace

TEST_F(WinFiles, DeleteFile_TakesTheEntryItsDosNameNames)
{
    make(L"monthly report.txt");
    make(L"other.txt");
    std::string path = dosDir + "\\" + dosNameOf(L"monthly report.txt");
    EXPECT_EQ(deleteFile(path.c_str()), 0);
    EXPECT_FALSE(present(L"monthly report.txt"));
    EXPECT_TRUE(present(L"other.txt"));
}

TEST_F(WinFiles, DeleteFile_KeepsAReadOnlyFile)
{
    make(L"KEEP.TXT");
    SetFileAttributesW((dir + L"\\KEEP.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
    win::noteChange();
    std::string path = dosDir + "\\KEEP.TXT";
    EXPECT_EQ(deleteFile(path.c_str()), 5);
    EXPECT_TRUE(present(L"KEEP.TXT"));
}

TEST_F(WinFiles, DiscardFile_RemovesAReadOnlyFile)
{
    make(L"OLD.BAK");
    SetFileAttributesW((dir + L"\\OLD.BAK").c_str(), FILE_ATTRIBUTE_READONLY);
    win::noteChange();
    std::string path = dosDir + "\\OLD.BAK";
    EXPECT_EQ(discardFile(path.c_str()), 0);
    EXPECT_FALSE(present(L"OLD.BAK"));
}

TEST_F(WinFiles, ChangeDir_HoldsTheDirectoryAgainstRenames)
{
    CreateDirectoryW((dir + L"\\held dir").c_str(), nullptr);
    win::noteChange();
    std::string path = dosDir + "\\" + dosNameOf(L"held dir");
    ASSERT_EQ(changeDir(path.c_str()), 0);
    EXPECT_FALSE(MoveFileW((dir + L"\\held dir").c_str(), (dir + L"\\moved").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    /* Out of it, it can be moved again. */
    ASSERT_EQ(changeDir(dosDir.c_str()), 0);
    EXPECT_TRUE(MoveFileW((dir + L"\\held dir").c_str(), (dir + L"\\moved").c_str()));
}

TEST_F(WinFiles, CommandWithLongPaths_QuotesALongNameWithBlanks)
{
    make(L"a long name.txt");
    std::string command = "type " + dosDir + "\\" + dosNameOf(L"a long name.txt") + ">NUL";
    std::wstring line = win::commandWithLongPaths(command);
    EXPECT_NE(line.find(L"\"" + dir + L"\\a long name.txt\">NUL"), std::wstring::npos)
        << win::utf8Of(line);
}

TEST_F(WinFiles, CommandWithLongPaths_LeavesANameThatIsNoEntry)
{
    std::string command = "copy " + dosDir + "\\NEW.TXT " + dosDir + "\\*.BAK";
    std::wstring line = win::commandWithLongPaths(command);
    EXPECT_NE(line.find(L"\\NEW.TXT "), std::wstring::npos) << win::utf8Of(line);
    EXPECT_NE(line.find(L"\\*.BAK"), std::wstring::npos) << win::utf8Of(line);
}

TEST_F(WinFiles, FindFirst_ReachesNoAliasedEntryThroughItsShortName)
{
    make(L"page.html");
    make(L"page.htm");
    std::string pattern = dosDir + "\\*.HTM";
    FindRecord rec;
    ASSERT_EQ(findFirst(pattern.c_str(), FIND_FILES, &rec), 0);
    EXPECT_STREQ(rec.name, "PAGE.HTM");
    EXPECT_NE(findNext(&rec), 0);
}

TEST_F(WinFiles, SameFile_KnowsOneFileByAnyOfItsNames)
{
    make(L"one file.txt");
    std::string byAlias = dosDir + "\\" + dosNameOf(L"one file.txt");
    std::string byLongName = dosDir + "\\one file.txt";
    EXPECT_EQ(sameFile(byAlias.c_str(), byLongName.c_str()), 1);
}

TEST_F(WinFiles, RemoveDir_RemovesAnEmptyDirectoryOfTheHeldOneAndKeepsAFullOne)
{
    CreateDirectoryW((dir + L"\\empty dir").c_str(), nullptr);
    CreateDirectoryW((dir + L"\\FULL").c_str(), nullptr);
    make(L"FULL\\F.TXT");
    ASSERT_EQ(changeDir(dosDir.c_str()), 0);
    std::string empty = dosDir + "\\" + dosNameOf(L"empty dir");
    std::string full = dosDir + "\\FULL";
    EXPECT_EQ(removeDir(empty.c_str()), 0);
    EXPECT_FALSE(present(L"empty dir"));
    EXPECT_NE(removeDir(full.c_str()), 0);
    EXPECT_TRUE(present(L"FULL\\F.TXT"));
    EXPECT_EQ(removeDir(dosDir.c_str()), 16); /* the current directory */
}

TEST_F(WinFiles, DeleteFile_OfTheHeldDirectory_TakesItsEntry)
{
    make(L"in held.txt");
    make(L"KEEP.TXT");
    ASSERT_EQ(changeDir(dosDir.c_str()), 0);
    std::string path = dosDir + "\\" + dosNameOf(L"in held.txt");
    EXPECT_EQ(deleteFile(path.c_str()), 0);
    EXPECT_FALSE(present(L"in held.txt"));
    EXPECT_TRUE(present(L"KEEP.TXT"));
}
