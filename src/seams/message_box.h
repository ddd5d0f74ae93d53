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
    // The text with what the user can do about it under it (a dialog's
    // informative text); a box without that place shows both as one text.
    virtual void ShowDetailed(const std::string& text, const std::string& detail) {
        Show(detail.empty() ? text : text + "\r\r" + detail);
    }
};

// Nobody to tell: the text is dropped.
class NoMessageBox final : public MessageBox {
public:
    void Show(const std::string&) override {}
};

}  // namespace vex
