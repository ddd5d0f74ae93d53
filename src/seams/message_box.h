// The message box with one OK button. The receive pump shows pending
// serial errors through it, the connect command and the text screen their
// rare complaints (GUI thread); the window supplies a real box, the replay
// tool and tests record.
//
// One box at a time, and it never holds the terminal: Show returns at once
// and the box stays up until the user closes it, while received bytes are
// still interpreted and answered. A text shown while a box is up replaces
// the text in that box.
#pragma once

#include <string>

namespace vex {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows the text, in the box that is up if there is one.
    virtual void Show(const std::string& text) = 0;
    // A port's failure: shown as Show does, and closed by
    // WithdrawPortError.
    virtual void ShowPortError(const std::string& text) { Show(text); }
    // The port is open again: a box still showing a port's failure closes.
    virtual void WithdrawPortError() {}
};

// Nobody to tell: the text is dropped.
class NoMessageBox final : public MessageBox {
public:
    void Show(const std::string&) override {}
};

}  // namespace vex
