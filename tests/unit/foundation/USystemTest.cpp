/*
 * Checks the USystem helpers against fixed vectors and against the running system: text encodings,
 * opening addresses, shared libraries, child processes, threads, files and bundle versions. The
 * tests do not depend on each other's order, but some touch state that outlives them, such as the
 * host's list of opened addresses and a folder under the system's temporary directory. Output
 * buffers are often filled with a marker beforehand, so that a helper which writes nothing is
 * noticed. Several tests need a Linux system, with its libm.so.6 and its programs in /bin.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "HostServices.hpp"
#include "foundation/USystem.hpp"

namespace {

// The folder may remain from an earlier run: create_directories accepts an existing one, and the
// tests overwrite their files in it.
std::string TempFolder()
{
    const auto dir = std::filesystem::temp_directory_path() / "tervalon_foundation_tests";
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(USystem, Base64Rfc4648Vectors)
{
    // The same bytes with and without padding: "f" is 8 bits, which take two characters, and "=="
    // fills the group of four.
    const struct {
        const char* bytes;
        const char* padded;
        const char* unpadded;
    } cases[] = {{"", "", ""},           {"f", "Zg==", "Zg"},         {"fo", "Zm8=", "Zm8"},
                 {"foo", "Zm9v", "Zm9v"}, {"foob", "Zm9vYg==", "Zm9vYg"}, {"fooba", "Zm9vYmE=", "Zm9vYmE"},
                 {"foobar", "Zm9vYmFy", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes);
        const long n = static_cast<long>(std::strlen(c.bytes));
        char out[16];
        // The returned length leaves out the terminator, which is written as well: "foobar" gives
        // 8 characters and uses 9 of the 16 bytes.
        EXPECT_EQ(USystem::ByteArrayToBase64(bytes, n, out, false), static_cast<long>(std::strlen(c.padded)));
        EXPECT_STREQ(out, c.padded);
        EXPECT_EQ(USystem::ByteArrayToBase64(bytes, n, out, true), static_cast<long>(std::strlen(c.unpadded)));
        EXPECT_STREQ(out, c.unpadded);
        for (const char* text : {c.padded, c.unpadded}) {
            unsigned char back[16] = {};
            // The limit of 100 is beyond the end of the text, so decoding has to stop at the
            // terminator or the padding. Both forms must give back the same bytes.
            EXPECT_EQ(USystem::Base64ToByteArray(text, 100, back), n) << text;
            EXPECT_EQ(std::memcmp(back, c.bytes, static_cast<std::size_t>(n)), 0) << text;
        }
    }
}

TEST(USystem, Base64PinnedAndEdgeCases)
{
    // 0x0A 0xFF splits into the 6-bit values 2, 47 and 60, that is C, v and 8; the last one is
    // filled up with two zero bits.
    const unsigned char bytes[] = {0x0A, 0xFF};
    char out[8];
    EXPECT_EQ(USystem::ByteArrayToBase64(bytes, 2, out, false), 4);
    EXPECT_STREQ(out, "Cv8=");
    EXPECT_EQ(USystem::ByteArrayToBase64(bytes, 2, out, true), 3);
    EXPECT_STREQ(out, "Cv8");
    unsigned char back[8] = {};
    EXPECT_EQ(USystem::Base64ToByteArray("Cv8=", 4, back), 2);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xFF);
    // Padding ends the text wherever it stands, so a leading "=" gives no bytes at all.
    EXPECT_EQ(USystem::Base64ToByteArray("=Cv8", 4, back), 0);
    // The maximum bounds the characters read; a lone leftover character gives no byte.
    EXPECT_EQ(USystem::Base64ToByteArray("Zm9vYmFy", 4, back), 3);
    EXPECT_EQ(USystem::Base64ToByteArray("Zm9vY", 100, back), 3);
    // Reading stops at a character outside the alphabet.
    EXPECT_EQ(USystem::Base64ToByteArray("Zm9v\nYmFy", 100, back), 3);
}

TEST(USystem, HexConversions)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    // Two digits per byte and the terminator: 2 * 2 + 1.
    char text[5];
    USystem::ByteArrayToHexText(bytes, 2, text);
    EXPECT_STREQ(text, "0AFF");
    for (const char* hex : {"0AFF", "0aff", "0aFf"}) {
        // Cleared for each spelling, so the bytes of the previous one cannot make the check pass.
        unsigned char back[2] = {0, 0};
        EXPECT_EQ(USystem::HexTextToByteArray(hex, 4, back), 2) << hex;
        EXPECT_EQ(back[0], 0x0A);
        EXPECT_EQ(back[1], 0xFF);
    }
    unsigned char out[4] = {1, 2, 3, 4};
    EXPECT_EQ(USystem::HexTextToByteArray("12zz34", 6, out), 1);  // stops at a pair that is not hexadecimal
    EXPECT_EQ(out[0], 0x12);
    // The byte for the bad pair keeps its old value, and the valid pair "34" after it is not
    // reached.
    EXPECT_EQ(out[1], 2);

    // The base 16 vectors of RFC 4648, both ways.
    const struct {
        const char* bytes;
        const char* hex;
    } vectors[] = {{"", ""},         {"f", "66"},           {"fo", "666F"},          {"foo", "666F6F"},
                   {"foob", "666F6F62"}, {"fooba", "666F6F6261"}, {"foobar", "666F6F626172"}};
    for (const auto& v : vectors) {
        const long n = static_cast<long>(std::strlen(v.bytes));
        // The marker shows that an empty input still writes a terminator and turns the buffer into
        // an empty string.
        char hex[16] = "#";
        USystem::ByteArrayToHexText(reinterpret_cast<const unsigned char*>(v.bytes), n, hex);
        EXPECT_STREQ(hex, v.hex);
        unsigned char back[8] = {};
        EXPECT_EQ(USystem::HexTextToByteArray(v.hex, static_cast<int>(std::strlen(v.hex)), back), n) << v.hex;
        EXPECT_EQ(std::memcmp(back, v.bytes, static_cast<std::size_t>(n)), 0) << v.hex;
    }
    EXPECT_EQ(USystem::GetMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(USystem, WebAddressesGoToTheOpenerAsOneArgument)
{
    // The list of opened addresses belongs to the whole process, so the test counts from where it
    // stands now.
    const std::size_t before = HostServices::OpenedURLs().size();
    // Quotes, backticks, a semicolon and a variable must arrive unchanged in one entry; a shell in
    // between would interpret them.
    const char* url = "https://example.invalid/help?a=1&b=`touch /tmp/x`; rm -rf \"$HOME\"";
    EXPECT_EQ(USystem::OpenURL(url), nullptr);
    EXPECT_TRUE(USystem::OpenPDF("/tmp/some file.pdf"));
    EXPECT_FALSE(USystem::OpenPDF(""));
    const auto urls = HostServices::OpenedURLs();
    // Two entries and not three: the empty PDF path is refused before it reaches the opener.
    ASSERT_EQ(urls.size(), before + 2);
    EXPECT_EQ(urls[before], url);
    EXPECT_EQ(urls[before + 1], "/tmp/some file.pdf");
}

TEST(USystem, SharedLibraries)
{
    EXPECT_EQ(USystem::GetSharedFunctionAddress(nullptr, "cos"), nullptr);
    EXPECT_EQ(USystem::OpenSharedLibrary("/no/such/library.so"), nullptr);
    void* lib = USystem::OpenSharedLibrary("libm.so.6");
    ASSERT_NE(lib, nullptr);
    // The symbol comes back without a type, so the cast must match the real signature of cos. The
    // pointer is used before the library is closed, as it may not be valid afterwards.
    auto cosine = reinterpret_cast<double (*)(double)>(USystem::GetSharedFunctionAddress(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(USystem::GetSharedFunctionAddress(lib, "no_such_symbol_here"), nullptr);
    USystem::CloseSharedLibrary(lib);
    USystem::CloseSharedLibrary(nullptr);
}

TEST(USystem, ProgramsRunWithoutAShell)
{
    char out[16] = "#";
    // A command text with shell syntax is a (missing) program path, not a shell line.
    EXPECT_EQ(USystem::Execute("/bin/echo hello; touch /tmp/tervalon_never", out, 15, true), 0);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(std::filesystem::exists("/tmp/tervalon_never"));
    ASSERT_EQ(USystem::Execute("/bin/echo", out, 15, true), 0);
    // The path is the entire command, so echo gets no arguments and prints just its newline.
    EXPECT_STREQ(out, "\n");
    ASSERT_EQ(USystem::Execute("/bin/uname", out, 3, true), 0);  // the output is cut to its size
    EXPECT_EQ(std::strlen(out), 3u);

    // Without capture a failing exec ends the child with a non-zero status.
    const long pid = USystem::Execute("/no/such/program", nullptr, 0, false);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), static_cast<pid_t>(pid));
    // The exit status has a meaning only if the child ended by itself, so this is asserted before
    // it is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 127);
    EXPECT_FALSE(USystem::IsProgramRunning(-5));
}

TEST(USystem, Threads)
{
    // Static, so that the lambda needs no capture and can be passed as a plain function; atomic,
    // because two threads use it.
    static std::atomic<int> ran{0};
    const int index = USystem::CreateThread([]() -> int {
        ran = 1;
        // Set after ran, as nothing following ExitThread is executed; the 3 takes the place of a
        // return value.
        USystem::ExitThread(3);  // ends this thread only
    });
    // Thread indices start at 1, leaving 0 to mean that no thread was made, as for the null
    // function below.
    ASSERT_GE(index, 1);
    // Waits at most 500 * 2 ms, about one second, so a thread that does not start fails the test
    // instead of hanging it.
    for (int i = 0; i < 500 && ran == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ran, 1);
    // The slot stays occupied after the thread has ended by itself; this call empties it.
    EXPECT_TRUE(USystem::TerminateThread(index));
    EXPECT_FALSE(USystem::TerminateThread(index));  // slot already empty
    EXPECT_FALSE(USystem::TerminateThread(0));
    EXPECT_FALSE(USystem::TerminateThread(1000));
    EXPECT_EQ(USystem::GetThreadId(), 0);
    EXPECT_EQ(USystem::CreateThread(nullptr), 0);
}

TEST(USystem, FilesAndBundles)
{
    const std::string folder = TempFolder();
    const std::string file = folder + "/writable.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(USystem::IsWritable(file.c_str()));
    // A file that does not exist yet counts as writable if its folder exists; the folder itself
    // does not.
    EXPECT_TRUE(USystem::IsWritable((folder + "/new-file.txt").c_str()));
    EXPECT_FALSE(USystem::IsWritable((folder + "/no/such/folder/file.txt").c_str()));
    EXPECT_FALSE(USystem::IsWritable(folder.c_str()));
    EXPECT_FALSE(USystem::IsWritable(""));

    const std::string bundle = folder + "/Sample.bundle";
    std::filesystem::create_directories(bundle + "/Contents");
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<plist><dict><key>CFBundleName</key><string>S</string>"
           "<key>CFBundleVersion</key><string>23.1.0.3000</string></dict></plist>";
    char version[40] = "#";
    USystem::GetVersionText(bundle.c_str(), version);
    EXPECT_STREQ(version, "23.1.0.3000");
    char small[5];
    // The size includes the terminator: 5 bytes hold the first four characters, "23.1".
    USystem::GetVersionText(bundle.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "23.1");
    // version still holds the text of the earlier call, so this shows that a failure empties it.
    USystem::GetVersionText((folder + "/missing.bundle").c_str(), version);
    EXPECT_STREQ(version, "");

    char name[150];
    USystem::GetComputerName(name);
    EXPECT_LT(std::strlen(name), 150u);
    USystem::GetUserName(name, 4);
    EXPECT_LT(std::strlen(name), 4u);
    unsigned char bytes[4] = {9};
    EXPECT_FALSE(USystem::EncryptText("00", "00", bytes));
    EXPECT_FALSE(USystem::DecryptText("00", "00", bytes));
    std::string page = "old";
    // On failure the old content is removed too, so a caller cannot take it for the page.
    EXPECT_FALSE(USystem::GetWebPageSource("http://localhost/", page));
    EXPECT_TRUE(page.empty());
}

}  // namespace
