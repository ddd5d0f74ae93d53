// The connect command's questions as the window asks them: Shift read from
// the keyboard, the one-line query, and the dialog TForm3. Made once by the
// main window; GUI thread only. Both questions are modal, and the window's
// timers keep running under them, so a failure's message comes up over the
// question asked again.
#pragma once

#include <QWidget>
#include <functional>

#include "session/port/connect.h"

namespace vex {

class QtConnectAsker final : public ConnectAsker {
public:
    // shiftDown: where the Shift state comes from; the keyboard unless a
    // test says otherwise.
    explicit QtConnectAsker(QWidget* parent, std::function<bool()> shiftDown = ShiftHeldNow);

    bool ShiftDown() override { return shiftDown_(); }
    // The query "CONNECT" with the prompt "enter <port>:<baud>".
    bool QueryText(std::string& text) override;
    // A TForm3 made for this one showing: a dialog kept and shown again
    // gathers memory in Qt with every activation (about 100 bytes each,
    // freed only with the window).
    bool ShowPortDialog(PortOffer& offer) override;

    // The keyboard's state at this moment, not as of the last event.
    static bool ShiftHeldNow();

private:
    QWidget* parent_;
    std::function<bool()> shiftDown_;
};

}  // namespace vex
