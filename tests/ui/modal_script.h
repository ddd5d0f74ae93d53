// Answers modal windows as they come up, as a user would: each step names
// the kind of window it is for and what to do with it, and must close it.
// It runs from a timer, so it works inside the nested loop of exec(). A
// window no step is waiting for is left to come and go (a step for a
// TForm3 does not act on a message box shown over it); once the steps are
// used up, or after some seconds without progress, any modal window is
// rejected, so a test can fail but not hang.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>

namespace vex::test {

class ModalScript {
public:
    struct Step {
        std::function<bool(QWidget*)> isFor;
        std::function<void(QWidget*)> act;
    };

    ModalScript() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    template <typename W>
    void Then(std::function<void(W*)> act) {
        steps_.push_back({[](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                          [act](QWidget* w) { act(qobject_cast<W*>(w)); }});
    }

    bool Done() const { return steps_.empty(); }
    // Modal windows rejected because no step took them.
    int unexpected = 0;

private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (steps_.empty() || ++waited_ > kPatienceTicks) {
            ++unexpected;
            waited_ = 0;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        if (!steps_.front().isFor(w)) return;
        waited_ = 0;
        Step s = steps_.front();
        steps_.pop_front();
        s.act(w);
    }

    static constexpr int kPatienceTicks = 2500;

    QTimer timer_;
    std::deque<Step> steps_;
    int waited_ = 0;
};

}  // namespace vex::test
