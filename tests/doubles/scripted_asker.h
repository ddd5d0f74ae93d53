// The connect command's user, played from a script: each question takes the
// next answer and is recorded with what it opened with. Once the script is
// used up every question is cancelled, so a loop that asks forever ends.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "session/port/connect.h"

namespace vex::test {

class ScriptedAsker final : public ConnectAsker {
public:
    struct Answer {
        bool ok = true;
        std::string text = {};  // the query's new text
        int port = -1;          // the dialog's choices; -1 keeps the preselection
        int baud = -1;
        int framing = -1;
        int flow = -1;
        int profile = -1;  // a profile chosen from the dialog's list
    };

    bool ShiftDown() override { return shift; }
    bool QueryText(std::string& text) override {
        queried.push_back(text);
        const Answer a = Next();
        if (a.ok) text = a.text;
        return a.ok;
    }
    bool ShowPortDialog(PortOffer& offer) override {
        offered.push_back(offer);
        const Answer a = Next();
        if (a.port >= 0) offer.port = a.port;
        if (a.baud >= 0) offer.baud = a.baud;
        if (a.framing >= 0) offer.framing = a.framing;
        if (a.flow >= 0) offer.flow = a.flow;
        offer.profile = a.profile;
        return a.ok;
    }

    bool shift = false;
    std::deque<Answer> answers;
    // Runs as each question comes up, before it is answered: where a test
    // lets the window's timers tick under the modal question.
    std::function<void()> onAsk;
    std::vector<std::string> queried;  // the text each query opened with
    std::vector<PortOffer> offered;    // what each dialog opened with

private:
    Answer Next() {
        if (onAsk) onAsk();
        if (answers.empty()) return Answer{.ok = false};
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace vex::test
