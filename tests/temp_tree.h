// A folder tree in a fresh temporary directory, removed with the object:
// fake sysfs and /dev trees for the port list, long symlinks to a pty.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vex::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlume-tree-XXXXXX").string();
        if (mkdtemp(pattern.data())) root_ = pattern;
    }
    ~TempTree() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

    void Dir(const std::string& rel) const { std::filesystem::create_directories(Path(rel)); }
    // A file with the given content, its folders made as needed.
    void File(const std::string& rel, const std::string& content = {}) const {
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        std::ofstream(Path(rel)) << content;
    }
    // A symbolic link at rel pointing at target, which need not exist.
    void Link(const std::string& rel, const std::string& target) const {
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        std::filesystem::create_symlink(target, Path(rel));
    }

private:
    std::string root_;
};

}  // namespace vex::test
