// The connect command's questions as the window asks them: Shift read from
// the keyboard, the one-line query, and the dialog TForm3. Made once by the
// main window; GUI thread only. Both questions are modal, and the window's
// timers keep running under them, so a failure's message comes up over the
// question asked again.
#pragma once

#include <QWidget>
#include <functional>

#include "app/ui/form3.h"
#include "session/connect.h"

namespace vex {

class QtConnectAsker final : public ConnectAsker {
public:
    // shiftDown: where the Shift state comes from; the keyboard unless a
    // test says otherwise.
    explicit QtConnectAsker(QWidget* parent, std::function<bool()> shiftDown = ShiftHeldNow);

    bool ShiftDown() override { return shiftDown_(); }
    // The query "CONNECT" with the prompt "enter <port>:<baud>".
    bool QueryText(std::string& text) override;
    bool ShowPortDialog(PortOffer& offer) override { return Form3.Run(offer); }

    // The keyboard's state at this moment, not as of the last event.
    static bool ShiftHeldNow();

    TForm3 Form3;

private:
    QWidget* parent_;
    std::function<bool()> shiftDown_;
};

}  // namespace vex
