// The tests run with a temporary folder named as a Windows user's often is, with non-ASCII
// letters (set when the test Wine prefix is made): so every test that makes its files there
// names them through such a folder. This checks the set-up really took.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orvel {
namespace {

namespace fs = std::filesystem;

TEST(WindowsTempFolder, IsTheFolderWithTheNonAsciiName) {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  ASSERT_GT(n, 0u);
  const fs::path dir = fs::path(std::wstring(buf, n)).parent_path();  // it ends in a separator
  // "Jörg ä 日本 😀": a Latin-1 letter, a CJK pair and a character past the BMP.
  EXPECT_EQ(dir.filename().wstring(), L"J\u00f6rg \u00e4 \u65e5\u672c \U0001F600");
  EXPECT_TRUE(fs::is_directory(dir));
  fs::path temp = fs::temp_directory_path();
  if (!temp.has_filename()) temp = temp.parent_path();
  EXPECT_TRUE(fs::equivalent(temp, dir));
}

}  // namespace
}  // namespace orvel
