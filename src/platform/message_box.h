// A modal message box with one OK button. The receive pump shows pending
// serial errors through it (GUI thread); the window supplies a real box,
// tests and the replay tool record the texts.
#pragma once

#include <string>
#include <vector>

namespace vex {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Returns when the user has closed the box.
    virtual void Show(const std::string& text) = 0;
};

class RecordingMessageBox final : public MessageBox {
public:
    void Show(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

}  // namespace vex
