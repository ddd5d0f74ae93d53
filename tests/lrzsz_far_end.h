// The far end of a file transfer test: a temporary folder tree (ours/ for
// our side, far/ for the far end), and socat making a pty pair whose one end
// is a link in that tree and whose other end runs a shell command in far/:
// the real rz, sz and the like, or a small board.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "platform/helper_process.h"

namespace vex::test {

namespace fs = std::filesystem;

inline std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

inline void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the test's own: ours/ for our side, far/ for the far end.
struct TempFolders {
    TempFolders() {
        std::string tmpl = (fs::temp_directory_path() / "vexlume-xfer-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        fs::create_directories(root / "ours");
        fs::create_directories(root / "far");
        fs::create_directories(root / "locks");
    }
    ~TempFolders() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path Ours() const { return root / "ours"; }
    fs::path Far() const { return root / "far"; }
};

// The far end: socat making a pty pair, its one end as the link tty-… in
// the root folder, the other on a shell command run in far/ (from a script
// file, which socat's address syntax leaves as it is).
class FarEnd {
public:
    // The link's name is the folder's own: a lock file is named after it, and
    // tests run side by side must not share one.
    FarEnd(const TempFolders& dirs, const std::string& command)
        : tty_((dirs.root / ("tty-" + dirs.root.filename().string())).string()) {
        std::string why;
        WriteFile(dirs.root / "far-end.sh", command + "\n");
        started_ =
            socat_.Start({"socat", "pty,raw,echo=0,link=" + tty_, "EXEC:sh " + (dirs.root / "far-end.sh").string()},
                         dirs.Far().string(), &why);
        for (int i = 0; i < 500 && started_ && !fs::exists(tty_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FarEnd() { socat_.Stop(); }
    bool Ready() const { return started_ && fs::exists(tty_); }
    const std::string& Tty() const { return tty_; }
    // Waits (bounded) until the far end's command has ended.
    bool WaitEnd(int ms = 10000) {
        for (int i = 0; i < ms / 10; ++i) {
            if (socat_.CheckExit()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Kill() { socat_.Stop(); }

private:
    std::string tty_;
    HelperProcess socat_;
    bool started_ = false;
};

}  // namespace vex::test
