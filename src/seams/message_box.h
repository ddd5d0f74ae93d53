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
    // The text with what the user can do about it under it (a dialog's
    // informative text); a box without that place shows both as one text.
    virtual void ShowDetailed(const std::string& text, const std::string& detail) {
        Show(detail.empty() ? text : text + "\r\r" + detail);
    }
    // A port's failure, with its advice if any: shown as Show or
    // ShowDetailed do, and closed by WithdrawPortError.
    virtual void ShowPortError(const std::string& text, const std::string& detail) {
        if (detail.empty())
            Show(text);
        else
            ShowDetailed(text, detail);
    }
    // The port is open again: a box still showing a port's failure closes.
    virtual void WithdrawPortError() {}
};

// Nobody to tell: the text is dropped.
class NoMessageBox final : public MessageBox {
public:
    void Show(const std::string&) override {}
};

}  // namespace vex
