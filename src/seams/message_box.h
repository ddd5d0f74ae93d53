// A modal message box with one OK button. The receive pump shows pending
// serial errors through it and the text screen its rare complaints (GUI
// thread); the window supplies a real box, the replay tool and tests record.
#pragma once

#include <string>

namespace vex {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Returns when the user has closed the box.
    virtual void Show(const std::string& text) = 0;
};

// Nobody to tell: the text is dropped.
class NoMessageBox final : public MessageBox {
public:
    void Show(const std::string&) override {}
};

}  // namespace vex
